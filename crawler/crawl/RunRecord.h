#pragma once

#include "platform/IoError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// What one completed run leaves in the project's information store for the next: the broken links
// it found, so that the next report can say which links broke since and which were fixed. One file
// a project, JSON, written whole and atomically, and kept small: at most MaxBroken links and
// MaxUrlBytes of addresses, beyond which the record says it is not complete.
struct RecordedOutcome
{
    QString category; // the category's name ("broken"), as the reports write it
    QString detail;
};

struct RunRecord
{
    static constexpr int MaxBroken = 100'000;
    static constexpr qsizetype MaxUrlBytes = 16 * 1024 * 1024;
    // A file larger than this is not read: no record this engine writes comes near it.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    QDateTime finishedAt;
    bool complete = true;                      // false when the run found more broken links than a record keeps
    QHash<QByteArray, RecordedOutcome> broken; // by URL, normalised and encoded as the crawl keeps it

    // Adds a broken link unless the record is full, which then counts as not complete.
    void addBroken(const QByteArray& url, const RecordedOutcome& outcome);

    QByteArray encode() const;
    // The record a file holds, or why it holds none (not JSON, not a record, a field of the wrong kind).
    static std::optional<RunRecord> decode(const QByteArray& bytes, QString* problem);

private:
    qsizetype m_urlBytes = 0;
};

// Where a project's record lies in the information store folder.
QString runRecordPath(const QString& infoStoreDir, const QString& projectName);

// The record at path: no value when there is no file (a first run), an IoError when the file cannot
// be read or holds no record.
IoResult<std::optional<RunRecord>> readRunRecord(const QString& path);
// Writes the record whole in place of the old one; on failure the old one stays as it was.
IoStatus writeRunRecord(const QString& path, const RunRecord& record);
