#include "EngineOptions.h"
#include "EngineRun.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    const CommandLine command = parseCommandLine(arguments);
    switch (command.action) {
    case CommandLine::Action::Help:
        std::fputs(engineHelpText(QStringLiteral("KSW")).toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(engineVersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "KSW: %s\nTry KSW --help.\n", command.error.toLocal8Bit().constData());
        return int(ExitStatus::UsageError);
    case CommandLine::Action::Crawl:
        break;
    }
    return int(runEngine(command.options));
}
