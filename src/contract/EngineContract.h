#pragma once

#include "contract/ProjectFileKeys.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the job manager and the crawl engine agree on: the engine's executable and command line, the
// files through which the two talk and the project file's keys (ProjectFileKeys.h). Both programs use
// this one definition.
//
// The engine runs in the work folder (platform/AppFolders.h: the application folder of a portable
// copy, the user's data folder of an installed one); every file name below is relative to it, and
// the functions that take workFolder give the path in it.
namespace EngineContract {

// "KSW": the engine's name, as its messages and its --help name it.
QString engineName();
// The engine's name plus the platform's executable suffix.
QString engineExecutableName();
// The engine in its folder: the application folder of a portable copy, the libexec folder of an
// installed one (platform/AppFolders.h decides which).
QString engineExecutablePath(const QString& engineFolder);

// ".ini": what a project file's name ends with.
QString projectFileSuffix();
// The file a project is saved under: the project name followed by ".ini", exactly as typed.
QString projectFileName(const QString& projectName);
// That file in the work folder.
QString projectFilePath(const QString& workFolder, const QString& projectName);

// The engine's argument vector: "--c=" and the project file name, as one argument (no shell and no
// quoting, so a name with blanks or quotes stays one argument).
QStringList engineArguments(const QString& projectName);
// The same start as one command-line text, for platforms that start programs from one: the
// application folder's short path, "\KSW.exe --c=", and the project file name in double quotes.
QString engineCommandLine(const QString& shortApplicationFolder, const QString& projectName);
// The prefix of the one option that names the project file.
QString configOptionPrefix();
// "--access-from-stdin": the second argument of a project with access (user, password, headers,
// cookies), which the engine then reads from its standard input as an access file holds it.
QString accessFromStdinOption();

QString lockFileName();        // "KSW.lok": exists while an engine works
QString logPointerFileName();  // "KSW.act": the latest log's name, relative to the logs folder, no line end
QString logsFolderName();      // "Logs"
QString reportsFolderName();   // "Reports"
QString reportMainPage();      // "default.htm"
QString infoStoreFolderName(); // "InformationStores"

QString lockFilePath(const QString& workFolder);
// "another crawl engine (process 1234) is at work in this folder", the process left out when its id
// is not known (0): what both programs say of the engine that holds the lock file.
QString otherEngineAtWork(qint64 pid);
// The work folder, "/Reports/" and the project name exactly as typed.
QString reportFolderPath(const QString& workFolder, const QString& projectName);
// The log pointer file in the work folder.
QString logPointerPath(const QString& workFolder);
// The latest log: the work folder, "/Logs/" and the pointer file's content, used exactly as read.
QString logPathFromPointer(const QString& workFolder, const QString& pointerContent);

// The summary sentence of a completed crawl: "Crawl of project", a blank, the project as one token,
// a blank, the time taken (no full stop in it) and a full stop. A log without the phrase, in exactly
// that case, counts as not completed.
QString completionPhrase();
// The project name as one token of non-blank characters: white space becomes "_", and the empty name "-".
QString summaryProjectToken(const QString& projectName);
// The time taken in words, such as "1 minute 5 seconds"; it never holds a full stop.
QString timeTakenText(qint64 seconds);
QString summarySentence(const QString& projectName, qint64 seconds);

} // namespace EngineContract
