/*
 * Finds Chromium on the PATH and runs it once for each page, returning the document it prints. An
 * empty result comes with a reason in failure, which must therefore point to a string.
 */
#include "HeadlessBrowser.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

QString chromiumProgram()
{
    return QStandardPaths::findExecutable(u"chromium"_s);
}

QString browserDom(const QString& chromium, const QString& address, QString* failure)
{
    // Declared before the process, so it is destroyed after it: the profile folder is removed only
    // once the browser object is gone.
    QTemporaryDir profile;
    QProcess browser;
    // Keeps the browser's messages out of the document read from standard output.
    browser.setProcessChannelMode(QProcess::SeparateChannels);
    browser.start(chromium, {u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s, u"--disable-quic"_s,
                             u"--no-first-run"_s, u"--disable-background-networking"_s, u"--disable-component-update"_s,
                             u"--disable-sync"_s, u"--user-data-dir="_s + profile.path(), u"--dump-dom"_s, address});
    if (!browser.waitForFinished(60'000)) {
        browser.kill();
        browser.waitForFinished();
        *failure = u"Chromium did not finish within a minute"_s;
        return {};
    }
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    if (dom.isEmpty())
        *failure = u"Chromium gave no document: "_s + QString::fromUtf8(browser.readAllStandardError()).right(2000);
    return dom;
}
