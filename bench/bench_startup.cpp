// Time from starting the program to the first paint of its main window, beside the same for a
// minimal Qt Widgets window built the same way, alternating the two over several runs.
//
// Usage: bench_startup [runs, default 15]. The platform is the environment's (QT_QPA_PLATFORM),
// offscreen when unset.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double startToFirstPaintMs(const QString& program)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        if (process.canReadLine() && process.readLine().startsWith("painted")) {
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            process.waitForFinished(5000);
            return ms;
        }
        process.waitForReadyRead(5000);
    }
    return -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 15;
    const QString folder = QCoreApplication::applicationDirPath();

    std::vector<double> mainForm;
    std::vector<double> minimal;
    for (int i = 0; i < runs; ++i) {
        mainForm.push_back(startToFirstPaintMs(folder + QStringLiteral("/startup_probe_mainform")));
        minimal.push_back(startToFirstPaintMs(folder + QStringLiteral("/startup_probe_minimal")));
    }
    if (*std::min_element(mainForm.begin(), mainForm.end()) < 0 ||
        *std::min_element(minimal.begin(), minimal.end()) < 0) {
        std::fprintf(stderr, "a probe did not report its first paint\n");
        return 1;
    }
    const double a = median(mainForm);
    const double b = median(minimal);
    std::printf("platform %s, %d runs each, median start to first paint:\n", qgetenv("QT_QPA_PLATFORM").constData(),
                runs);
    std::printf("  main window     %8.1f ms\n  minimal window  %8.1f ms\n  ratio           %8.2f\n", a, b, a / b);
    return 0;
}
