#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Running the HTML Help compiler that a project names (hhc.exe, or chmcmd, which reads the same
// project files) on the project in the report folder. The program's path comes from a project file
// that may have come from anyone, so it is only ever started directly, never through a shell, with
// the project's own file name as its one argument, and the log says what was run.
struct HelpCompileResult
{
    bool built = false; // the compiled file exists afterwards
    QString chmPath;    // where it is (or was to be)
    QString statement;  // one sentence for the log and the report page
};

// Compiles folder/projectFile into folder/chmFile with program, waiting at most timeoutMs. An old
// compiled file is removed first, so that only a new one counts as built (hhc.exe's exit status
// says nothing reliable). log gets the command and, when it fails, the compiler's last lines. The
// result and its statement name the files in shownFolder, where they are put once written.
HelpCompileResult compileHelpProject(const QString& program, const QString& folder, const QString& shownFolder,
                                     const QString& projectFile, const QString& chmFile,
                                     const std::function<void(const QString&)>& log, int timeoutMs = 30 * 60 * 1000);
