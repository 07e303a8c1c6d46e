#pragma once

#include "platform/IoError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The seam to the operating system for what the core needs. Each platform has its own .cpp file.
namespace Platform {

// The suffix of executable files: ".exe" on Windows, empty elsewhere.
QString executableSuffix();

// The folder that holds the running executable, without a trailing separator.
QString applicationFolder();

// The short (8.3) form of an existing path where the file system has one; elsewhere the path itself.
QString shortPath(const QString& path);

// Asks the process to stop and tidy up (SIGTERM on POSIX systems). Returns false when it cannot be
// asked: no such process, no right to signal it, or no way to ask on this system. pid must be > 0.
bool askProcessToStop(qint64 pid);
// Why a file that holds secrets (passwords, session cookies) is not fit to be read from: it is
// missing, not a plain file, or others than its owner may read or write it. Nothing when only its
// owner can.
std::optional<QString> secretFileProblem(const QString& path);
// A pipe that already holds bytes and whose writing end is closed: a process given its reading end
// as standard input reads them, then the end, without the bytes touching a file. The descriptor is
// the reading end's, for "/dev/fd/<n>"; the caller closes it with closeDescriptor() once the process
// has started. Fails when the system gives no pipe or the bytes do not fit in one.
IoResult<int> pipeHolding(const QByteArray& bytes);
void closeDescriptor(int descriptor);
// The Chromium browser that renders pages built by script and opens a window to log in with: the
// program KESTROW_CHROMIUM names when it is set (a path, or a name on the PATH), else chromium or
// chromium-browser on the PATH. Empty when there is none.
QString browserProgram();
// What to say when there is none: what it is needed for and how to install it.
QString browserMissingText(const QString& neededFor);

// Ends the process at once, without tidying up (SIGKILL; TerminateProcess on Windows).
bool endProcess(qint64 pid);

} // namespace Platform
