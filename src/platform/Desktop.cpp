#include "Desktop.h"

#include <QDesktopServices>

#ifdef Q_OS_WIN
#include <QDir>
#include <windows.h>
#endif

namespace Desktop {
namespace {

Recorder& recorder()
{
    static Recorder instance;
    return instance;
}

void open(const QUrl& url)
{
    if (recorder()) {
        recorder()(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

} // namespace

void openUrl(const QUrl& url)
{
    open(url);
}

void openFolder(const QString& path)
{
    open(QUrl::fromLocalFile(path));
}

void openHelpFile(const QString& path)
{
#ifdef Q_OS_WIN
    if (!recorder()) {
        // hhctrl.ocx is loaded when first needed; HH_DISPLAY_TOPIC is command 0.
        using HtmlHelpW = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
        static const auto htmlHelp =
            reinterpret_cast<HtmlHelpW>(GetProcAddress(LoadLibraryW(L"hhctrl.ocx"), "HtmlHelpW"));
        if (htmlHelp)
            htmlHelp(nullptr, reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), 0, 0);
        return;
    }
#endif
    open(QUrl::fromLocalFile(path));
}

void setRecorderForTesting(Recorder newRecorder)
{
    recorder() = std::move(newRecorder);
}

} // namespace Desktop
