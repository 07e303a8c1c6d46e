#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// What the log viewer shows: the engine's latest log and the one-line summary taken from it.

// The whole file at path as text in the system code page, line breaks as they are. A relative path
// is resolved against the current folder. A file that is missing, is a folder or cannot be read
// gives the empty text; nothing is ever created.
QString readTextFile(const QString& path);

// The path of the engine's latest log in workFolder: the log pointer file's content, used exactly as
// read, names the log in the logs folder. Empty when there is no pointer, or it is empty.
QString latestLogPath(const QString& workFolder);
// That log's whole text; any failure gives the empty text.
QString readLatestLog(const QString& workFolder);

// The time taken, from the summary sentence the engine writes on completion: "Crawl of project"
// (any case), a blank, the project as one token of non-white-space characters, exactly one blank,
// then the text up to the next full stop (line breaks included). The last such sentence wins; it
// needs at least one character before it and at least one after its full stop, and the text before
// the full stop must not be empty. Where no sentence fits, the whole log is the answer.
//
// This is what replacing the whole log by group 1 of
//     [\s|\w|\W|\S]+Crawl of project [^\s]+ ([^\.]+)\.[\s|\w|\W|\S]+
// gives under ECMAScript rules (ignore case, global), found in one pass over the log: time
// proportional to its size and constant stack, whatever it holds.
QString summaryTimeTaken(const QString& log);

// The status line of a log that holds the summary phrase, and of one that does not.
QString completedStatusText(QStringView timeTaken);
QString notCompletedStatusText();
// What the viewer shows in place of a log that is empty or could not be read.
QString unreadableLogText();

// The viewer's content for a log text: the text to show, and the status line when there is one
// (an empty log leaves the status as it was). The summary phrase is looked for case-sensitively.
struct LogViewText
{
    QString content;
    std::optional<QString> status;
};
LogViewText logViewForLog(const QString& log);
