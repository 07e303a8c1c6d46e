#include "EngineLauncher.h"

#include "contract/CrawlCheckpoint.h"
#include "contract/EngineContract.h"
#include "platform/Platform.h"

#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

IoResult<qint64> startEngine(const QString& engineFolder, const QString& workFolder, const QString& projectName,
                             const QByteArray& access, bool resume)
{
    const QString program = EngineContract::engineExecutablePath(engineFolder);
    const QFileInfo info(program);
    if (!info.isFile())
        return IoError{program, u"the crawl engine is missing"_s};
    if (!info.isExecutable())
        return IoError{program, u"the crawl engine is not executable"_s};

    QProcess process;
    process.setProgram(program);
#ifdef Q_OS_WIN
    // Windows starts a program from one command line; pass it exactly as written, after the program.
    const QString commandLine = EngineContract::engineCommandLine(Platform::shortPath(engineFolder), projectName);
    process.setNativeArguments(commandLine.mid(commandLine.indexOf(u' ') + 1) +
                               (resume ? u' ' + EngineContract::resumeOption() : QString()));
#else
    process.setArguments(EngineContract::engineArguments(projectName) +
                         (resume ? QStringList{EngineContract::resumeOption()} : QStringList()));
#endif
    process.setWorkingDirectory(workFolder);
    int accessPipe = -1;
    if (access.isEmpty()) {
        process.setStandardInputFile(QProcess::nullDevice());
    } else {
        const IoResult<int> pipe = Platform::pipeHolding(access);
        if (!pipe.ok())
            return IoError{program,
                           u"the project's access cannot be handed to the crawl engine: "_s + pipe.error().reason};
        accessPipe = pipe.value();
        process.setArguments(process.arguments() << EngineContract::accessFromStdinOption());
        // Opened again by name before the engine starts, and given to it as its standard input.
        process.setStandardInputFile(u"/dev/fd/"_s + QString::number(accessPipe));
    }
    // Not the terminal Kestrow was started from, if any: the engine's own log holds all it says.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    const bool started = process.startDetached(&pid);
    Platform::closeDescriptor(accessPipe);
    if (!started)
        return IoError{program, process.errorString()};
    return pid;
}
