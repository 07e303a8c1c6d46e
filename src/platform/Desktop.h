#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The desktop's own handlers: the shell's "open" for folders and web pages, and the help viewer.
// The program never waits for them. When the desktop cannot open what it was given (no program
// is set up for it, the opener is missing or fails), onFailure is called on the user-interface
// thread with the reason in words a user can act on, at once or when the opener has given up.
namespace Desktop {

using FailureHandler = std::function<void(const QString& reason)>;

// Opens a web address in the user's browser.
void openUrl(const QUrl& url, FailureHandler onFailure);
// Opens a local folder in the file browser. The folder is not checked beforehand.
void openFolder(const QString& path, FailureHandler onFailure);
// Opens a local file with the program the desktop has for its type.
void openFile(const QString& path, FailureHandler onFailure);
// Opens a compiled help file at its default topic: the HTML Help viewer on Windows, the desktop's
// handler for the file elsewhere.
void openHelpFile(const QString& path, FailureHandler onFailure);

// Tests see every request here instead of the desktop acting on it; an empty function restores the
// desktop. The argument is the URL (a file URL for folders and help files) that would be opened; the
// result is the reason it could not be, or empty when it was.
using Recorder = std::function<QString(const QUrl& url)>;
void setRecorderForTesting(Recorder recorder);

} // namespace Desktop
