#pragma once

#include "crawl/CrawlStores.h"

#include "platform/IoError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A crawl's checkpoint: what a later run needs to go on from it. The file starts with the heading the
// job manager reads (contract/CrawlCheckpoint.h); then come the crawl's times, how far each store file
// had come, and the crawler's state, in the machine's own byte order; a SHA-256 of all that ends it,
// so a damaged file is told from a good one. It is put in place whole and atomically; the crawler has
// put its stores on the disk first (CrawlStores::syncToDisk), so at every moment a crash can come there
// is a checkpoint whose files hold at least what it says.
struct Checkpoint
{
    QByteArray settings; // the fingerprint of what the crawl runs under
    QDateTime takenAt;
    QDateTime startedAt;      // when the crawl's first run started
    qint64 secondsBefore = 0; // what the crawl took in the runs before this one
    StoreMarks marks;
    QByteArray crawl; // Crawler::checkpointState()
};

IoStatus writeCheckpoint(const QString& path, const Checkpoint& checkpoint);
// The checkpoint at path; a damaged one fails with its reason ("the checkpoint is damaged: ...").
IoResult<Checkpoint> readCheckpoint(const QString& path);
