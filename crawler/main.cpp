/*
 * Turns the command line into one of four outcomes: help or version text on stdout with status 0,
 * an error with a usage hint on stderr, or a crawl, whose status from runEngine becomes the exit
 * code.
 */
#include "contract/EngineContract.h"
#include "EngineOptions.h"
#include "EngineRun.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    // The list starts with the program's own path, so it is dropped before the parsing.
    arguments.removeFirst();

    const CommandLine command = parseCommandLine(arguments);
    switch (command.action) {
    case CommandLine::Action::Help:
        std::fputs(engineHelpText(EngineContract::engineName()).toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(engineVersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Error: {
        const QString name = EngineContract::engineName();
        const QString text = name + u": " + command.error + u"\nTry " + name + u" --help.\n";
        std::fputs(text.toLocal8Bit().constData(), stderr);
        return int(ExitStatus::UsageError);
    }
    case CommandLine::Action::Crawl:
        break;
    }
    return int(runEngine(command.options));
}
