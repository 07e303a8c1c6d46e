// A stand-in for the crawl engine in window tests. It appends its working folder and arguments to
// fake-engine.out in its working folder, one per line after a "run" line, and where its standard
// output and error lead to fake-engine.output (on Linux). When a file
// fake-engine.hold is there it "runs": it holds the lock file KSW.lok as the engine does and
// publishes a progress snapshot every 50 ms with a page more each time, until the test removes
// fake-engine.hold (it then completes) or SIGTERM arrives (it then stops, unless a file
// fake-engine.deaf is there, which makes it ignore the signal). While a file fake-engine.mute is
// there it publishes nothing, as a stopped or hung engine. It gives up after a minute. A
// completed run leaves a log with the summary sentence of a crawl of 3 seconds. Asked to read its
// access from standard input, it copies what it reads to fake-engine.stdin and its environment to
// fake-engine.environment.
#include "contract/EngineContract.h"
#include "contract/RunProgress.h"
#include "platform/EngineLock.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_stopAsked = 0;

extern "C" void onTerm(int)
{
    g_stopAsked = 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    {
        QFile out(QStringLiteral("fake-engine.out"));
        if (!out.open(QIODevice::Append))
            return 3;
        QByteArray text = "run\n" + QDir::currentPath().toUtf8() + '\n';
        for (int i = 1; i < argc; ++i)
            text += QByteArray(argv[i]) + '\n';
        out.write(text);
    }
    if (QCoreApplication::arguments().contains(EngineContract::accessFromStdinOption())) {
        // What the job manager handed over its standard input, and the environment it was given, for
        // the test that secrets come that way and no other.
        QFile in;
        QFile out(QStringLiteral("fake-engine.stdin"));
        if (in.open(0, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) && out.open(QIODevice::WriteOnly))
            out.write(in.readAll());
        QFile environment(QStringLiteral("fake-engine.environment"));
        if (environment.open(QIODevice::WriteOnly))
            environment.write(qgetenv("PATH") + '\n' +
                              QProcessEnvironment::systemEnvironment().toStringList().join(u'\n').toUtf8());
    }
    {
        // Where its output goes, for the test that it goes nowhere.
        QFile out(QStringLiteral("fake-engine.output"));
        if (out.open(QIODevice::WriteOnly))
            out.write(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/1")).toUtf8() + '\n' +
                      QFile::symLinkTarget(QStringLiteral("/proc/self/fd/2")).toUtf8() + '\n');
    }
    if (!QFile::exists(QStringLiteral("fake-engine.hold")))
        return 0;
    std::signal(SIGTERM, QFile::exists(QStringLiteral("fake-engine.deaf")) ? SIG_IGN : onTerm);

    EngineLock lock;
    if (lock.acquire(QStringLiteral("KSW.lok")))
        return 7;
    EngineContract::RunProgress progress;
    progress.pid = QCoreApplication::applicationPid();
    QElapsedTimer clock;
    clock.start();
    const auto publish = [&] {
        progress.elapsedMs = clock.elapsed();
        writeWholeFileAtomically(QStringLiteral("KSW.prg"), EngineContract::progressText(progress));
    };
    while (QFile::exists(QStringLiteral("fake-engine.hold")) && !g_stopAsked && clock.elapsed() < 60'000) {
        ++progress.pagesCrawled;
        progress.linksChecked += 3;
        progress.urlsWaiting = 10;
        if (!QFile::exists(QStringLiteral("fake-engine.mute")))
            publish();
        QThread::msleep(50);
    }
    progress.urlsWaiting = 0;
    if (g_stopAsked) {
        progress.state = EngineContract::RunProgress::State::Stopped;
        progress.reason = QStringLiteral("it was stopped by SIGTERM");
        publish();
        return 5;
    }
    // A completed run leaves a log with the summary sentence, as the engine does.
    QDir().mkpath(QStringLiteral("Logs"));
    QFile log(QStringLiteral("Logs/fake.log"));
    if (!log.open(QIODevice::WriteOnly) || writeWholeFileAtomically(QStringLiteral("KSW.act"), "fake.log"))
        return 3;
    log.write((QStringLiteral("Crawl started\r\n") + EngineContract::summarySentence(QStringLiteral("fake"), 3) +
               QStringLiteral("\r\nDone.\r\n"))
                  .toUtf8());
    log.close();
    progress.state = EngineContract::RunProgress::State::Completed;
    publish();
    return 0;
}
