/*
 * Hands addresses, folders and files to the desktop and passes on the reason when that fails. The
 * public functions turn their argument into a URL and go through open, which tries the test
 * recorder first, then xdg-open on Unix systems other than macOS, then QDesktopServices. Help
 * files on Windows take their own way to the HTML Help viewer unless a recorder is set. Failures
 * of xdg-open arrive later, through the process's signals, so they need a running event loop; the
 * other ways report before the call returns.
 */
#include "Desktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QDir>
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace Desktop {
namespace {

// The one recorder that all requests share, created empty on first use. It is returned by
// reference so that setRecorderForTesting can replace it.
Recorder& recorder()
{
    static Recorder instance;
    return instance;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// What xdg-open's exit status means, in the user's words.
QString openerFailure(int exitCode)
{
    switch (exitCode) {
    case 2:
        return u"it does not exist or cannot be reached"_s;
    case 3:
        return u"no program on this desktop is set up to open it"_s;
    case 4:
        return u"the program set up to open it failed"_s;
    default:
        return u"the desktop's opener (xdg-open) failed with status "_s + QString::number(exitCode);
    }
}

// xdg-open says whether it found a program for the address only through its exit status, so it is
// run here rather than through QDesktopServices. The process is left to end in its own time and is
// never killed: on some desktops it becomes the program it opens.
bool openWithXdgOpen(const QUrl& url, const FailureHandler& onFailure)
{
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    // False means only that there is no xdg-open to run; nothing has been reported, and the caller
    // goes on to QDesktopServices.
    if (opener.isEmpty())
        return false;
    // On the heap and without a parent, because the process outlives this call; the handlers below
    // delete it. They hold their own copy of onFailure for the same reason.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, onFailure](int exitCode, QProcess::ExitStatus) {
        if (exitCode != 0 && onFailure)
            onFailure(openerFailure(exitCode));
        process->deleteLater();
    });
    // A process that never started does not emit finished, so this handler must report and delete
    // in its place. Other errors are left alone here: after a crash finished still follows, and
    // handling both would report twice.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, onFailure](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (onFailure)
            onFailure(u"the desktop's opener (xdg-open) could not be started: "_s + process->errorString());
        process->deleteLater();
    });
    // Started only after both signals are connected, so that an immediate failure to start is not
    // missed.
    process->start();
    return true;
}
#endif

void open(const QUrl& url, const FailureHandler& onFailure)
{
    // An installed recorder takes the request completely: whether it returns a reason or an empty
    // string, the desktop is not asked.
    if (recorder()) {
        if (const QString failure = recorder()(url); !failure.isEmpty() && onFailure)
            onFailure(failure);
        return;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (openWithXdgOpen(url, onFailure))
        return;
#endif
    if (!QDesktopServices::openUrl(url) && onFailure)
        onFailure(u"no program on this desktop is set up to open it"_s);
}

} // namespace

void openUrl(const QUrl& url, FailureHandler onFailure)
{
    open(url, onFailure);
}

void openFolder(const QString& path, FailureHandler onFailure)
{
    open(QUrl::fromLocalFile(path), onFailure);
}

void openFile(const QString& path, FailureHandler onFailure)
{
    open(QUrl::fromLocalFile(path), onFailure);
}

void openHelpFile(const QString& path, FailureHandler onFailure)
{
#ifdef Q_OS_WIN
    // With a recorder set, the viewer is skipped and the request reaches open below, so tests see
    // the same file URL as on other platforms.
    if (!recorder()) {
        // hhctrl.ocx is loaded when first needed; HH_DISPLAY_TOPIC is command 0.
        using HtmlHelpW = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
        // Looked up once per process; a failed look-up is remembered too, so a viewer installed
        // later is found only after a restart.
        static const auto htmlHelp =
            reinterpret_cast<HtmlHelpW>(GetProcAddress(LoadLibraryW(L"hhctrl.ocx"), "HtmlHelpW"));
        if (!htmlHelp) {
            if (onFailure)
                onFailure(u"the HTML Help viewer (hhctrl.ocx) is not installed"_s);
        } else if (!htmlHelp(nullptr, reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), 0, 0)) {
            if (onFailure)
                onFailure(u"the HTML Help viewer could not open it"_s);
        }
        return;
    }
#endif
    open(QUrl::fromLocalFile(path), onFailure);
}

void setRecorderForTesting(Recorder newRecorder)
{
    recorder() = std::move(newRecorder);
}

} // namespace Desktop
