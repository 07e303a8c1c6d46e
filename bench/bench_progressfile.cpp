// What the engine's progress snapshot costs a crawl: the time of one publish (write under another
// name, rename over the snapshot) in the folder given (default: a temporary folder), and the share
// of a crawl's time that publishing every ProgressFile::IntervalMs takes.
//   bench_progressfile [folder] [publishes]
#include "crawl/ProgressFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir scratch;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    const int publishes = argc > 2 ? std::atoi(argv[2]) : 20'000;
    ProgressFile file(folder + QStringLiteral("/KSW.prg"),
                      [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
    EngineContract::RunProgress progress;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < publishes; ++i) {
        progress.pagesCrawled = i;
        progress.linksChecked = 7 * i;
        progress.urlsWaiting = 100'000 - i;
        file.publish(progress);
    }
    const double perPublishUs = double(clock.nsecsElapsed()) / 1000.0 / publishes;
    const double perSecond = 1000.0 / ProgressFile::IntervalMs;
    std::printf("folder: %s\npublishes: %d\ntime per publish: %.1f us\n"
                "share of a crawl at one publish every %d ms: %.4f %%\n",
                qPrintable(folder), publishes, perPublishUs, ProgressFile::IntervalMs,
                perPublishUs * perSecond / 1e6 * 100.0);
    return 0;
}
