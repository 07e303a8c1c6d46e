/*
 * Checks that the named program is an executable file, runs it on the project and decides whether
 * it worked by looking at the file it leaves behind. Each outcome, including the early one where
 * nothing is run, ends in one sentence that is both logged and returned. The work happens in
 * folder, while shownFolder only supplies the paths that the statement and the result mention. The
 * call blocks its thread until the process ends or the timeout passes.
 */
#include "HtmlHelpCompiler.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

constexpr int MaxOutputLinesLogged = 20;

void logOutputTail(const QByteArray& output, const std::function<void(const QString&)>& log)
{
    const QStringList lines = QString::fromLocal8Bit(output).split(u'\n', Qt::SkipEmptyParts);
    // Of 50 lines the last 20 start at index 30; with 5 lines the difference is negative, so qMax
    // starts at 0 and all are logged.
    for (const QString& line : lines.mid(qMax<qsizetype>(0, lines.size() - MaxOutputLinesLogged)))
        log(u"  compiler: "_s + line.trimmed());
}

} // namespace

HelpCompileResult compileHelpProject(const QString& program, const QString& folder, const QString& shownFolder,
                                     const QString& projectFile, const QString& chmFile,
                                     const std::function<void(const QString&)>& log, int timeoutMs)
{
    HelpCompileResult result;
    const QString builtPath = QDir(folder).absoluteFilePath(chmFile);
    result.chmPath = QDir(shownFolder).absoluteFilePath(chmFile);
    const QString nativeChm = QDir::toNativeSeparators(result.chmPath);
    const QString nativeProject = QDir::toNativeSeparators(QDir(shownFolder).absoluteFilePath(projectFile));
    const QFileInfo compiler(program);
    if (program.isEmpty() || !compiler.isFile() || !compiler.isExecutable()) {
        result.statement =
            u"No HTML Help compiler was run: "_s +
            (program.isEmpty() ? u"the project names none"_s : u"there is no program at \""_s + program + u'"') +
            u". The HTML Help project " + nativeProject +
            u" is ready to be compiled by hand (with hhc.exe on Windows, or chmcmd).";
        log(result.statement);
        return result;
    }
    QFile::remove(builtPath);
    // The checks above resolved a relative program against this process's own directory. The
    // absolute path keeps the start on that same file although the child runs in folder.
    const QString executable = compiler.absoluteFilePath();
    log(u"Running the HTML Help compiler: \""_s + QDir::toNativeSeparators(executable) + u"\" \"" + projectFile +
        u"\" in " + QDir::toNativeSeparators(QDir(folder).absolutePath()));

    QProcess process;
    process.setWorkingDirectory(folder);
    // readAll() below reads standard output only, so error messages must be merged into it to
    // reach the log.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A compiler that asks a question reads end of file at once instead of waiting for an answer
    // until the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(executable, {projectFile});
    QString problem;
    if (!process.waitForStarted()) {
        problem = u"could not be started: "_s + process.errorString();
    } else if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        problem = u"did not finish within "_s + QString::number(timeoutMs / 60000) + u" minutes and was stopped";
    } else if (process.exitStatus() == QProcess::CrashExit) {
        problem = u"crashed"_s;
    }
    const QByteArray output = process.readAll();
    const QFileInfo chm(builtPath);
    // A non-empty file counts as built even with a non-zero exit code, but one left by a crashed
    // or stopped compiler does not, since it may be incomplete.
    result.built = problem.isEmpty() && chm.isFile() && chm.size() > 0;
    if (result.built) {
        result.statement = u"The compiled HTML Help file was built: "_s + nativeChm + u'.';
    } else {
        if (problem.isEmpty())
            problem = u"ended with exit status "_s + QString::number(process.exitCode()) + u" and wrote no " + chmFile;
        result.statement = u"The compiled HTML Help file was not built: the compiler "_s +
                           QDir::toNativeSeparators(executable) + u' ' + problem + u". The HTML Help project " +
                           nativeProject + u" is left in place.";
        logOutputTail(output, log);
    }
    log(result.statement);
    return result;
}
