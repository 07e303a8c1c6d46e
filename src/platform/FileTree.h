#pragma once

#include "platform/IoError.h"

#include <QString>

class QFileDevice;

// Removing and moving whole entries of a folder without ever following a symbolic link: a link found
// where something is removed or replaced is itself removed or replaced, so nothing the link points at,
// inside the work folder or outside it, is touched.

// Removes what path names: a file, a link (the link alone) or a folder with everything in it. A path
// that names nothing is no error.
IoStatus removeTree(const QString& path);

// Moves the file, link or folder at from to the name to, in the same file system, in one step. A file
// or link at to is replaced by it; a folder at to is refused (move it away first).
IoStatus moveEntry(const QString& from, const QString& to);

// Whether path is a symbolic link (of any target, or a dangling one).
bool isSymbolicLink(const QString& path);

// Hands everything written to the file system that holds path to its device, where the system can
// (syncfs on Linux); elsewhere nothing happens. What a later rename promises then survives a power cut.
void syncFileSystemOf(const QString& path);

// Hands what was written to the open file to its device (fsync); false when the system reports that
// it could not. Where the system offers no such call, nothing happens and it is true.
bool syncFileToDisk(QFileDevice& file);
