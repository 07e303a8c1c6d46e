#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The desktop's own handlers: the shell's "open" for folders and web pages, and the help viewer.
// The program never waits for them and never looks at their result.
namespace Desktop {

// Opens a web address in the user's browser.
void openUrl(const QUrl& url);
// Opens a local folder in the file browser. The folder is not checked beforehand.
void openFolder(const QString& path);
// Opens a compiled help file at its default topic: the HTML Help viewer on Windows, the desktop's
// handler for the file elsewhere.
void openHelpFile(const QString& path);

// Tests see every request here instead of the desktop acting on it; an empty function restores the
// desktop. The argument is the URL (a file URL for folders and help files) that would be opened.
using Recorder = std::function<void(const QUrl& url)>;
void setRecorderForTesting(Recorder recorder);

} // namespace Desktop
