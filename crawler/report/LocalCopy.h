#pragma once

#include "web/MediaType.h"

#include <QByteArray>
#include <QString>

// The local copies of the HTML Help report: crawled pages and the images and style sheets they show,
// in one folder of the report folder under names the engine makes. A name holds only lower-case
// letters, digits, "-" and "_" from the URL's last path step, then the URL's number and an extension
// of the engine's choosing, so no URL can lead a copy out of that folder, clash with another copy
// (in any case), or pass a file system's limits.
// The folder of the copies inside the report folder.
QString copiesFolderName();

// The copy's file name, without folder.
QString localCopyName(quint32 id, const QByteArray& url, CopyType type);

// The copy's path relative to the report folder: the copies folder, "/", the file name.
QString localCopyPath(quint32 id, const QByteArray& url, CopyType type);
