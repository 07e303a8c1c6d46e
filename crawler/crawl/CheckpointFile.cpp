/*
 * Turns a checkpoint into one block of bytes and back: a heading, the binary fields, then a digest
 * of both. Writing builds the whole block in memory before the file is replaced. Reading tests the
 * heading and the digest before it decodes a field, so damaged bytes never reach the crawler's
 * state. The two functions must agree on field order and stream version.
 */
#include "CheckpointFile.h"

#include "contract/CrawlCheckpoint.h"
#include "platform/WholeFile.h"

#include <QCryptographicHash>
#include <QDataStream>

using namespace Qt::StringLiterals;

namespace {

// The length of a SHA-256 digest.
constexpr qsizetype DigestBytes = 32;

QDataStream& operator<<(QDataStream& out, const StoreMark& mark)
{
    return out << mark.bytes << mark.count;
}

QDataStream& operator>>(QDataStream& in, StoreMark& mark)
{
    return in >> mark.bytes >> mark.count;
}

} // namespace

IoStatus writeCheckpoint(const QString& path, const Checkpoint& checkpoint)
{
    QByteArray bytes = EngineContract::checkpointHeadingText({checkpoint.settings, checkpoint.takenAt});
    // The extra bytes make room for the small fields and the digest; a low estimate would cost
    // only a reallocation.
    bytes.reserve(bytes.size() + checkpoint.crawl.size() + 1024);
    {
        // Append starts the stream after the heading, which would otherwise be overwritten. The
        // block closes the stream before the digest is added to the same array.
        QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        out.setVersion(QDataStream::Qt_6_4);
        out << checkpoint.startedAt.toMSecsSinceEpoch() << checkpoint.secondsBefore << checkpoint.marks.links
            << checkpoint.marks.fragmentLinks << checkpoint.marks.words << checkpoint.crawl;
    }
    bytes += QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return writeWholeFileAtomically(path, bytes);
}

IoResult<Checkpoint> readCheckpoint(const QString& path)
{
    const IoResult<QByteArray> read = readWholeFile(path);
    if (!read.ok())
        return read.error();
    const QByteArray& bytes = read.value();
    const auto damaged = [&path](const QString& why) { return IoError{path, u"the checkpoint is damaged: "_s + why}; };
    qsizetype headingLength = 0;
    const std::optional<EngineContract::CheckpointHeading> heading =
        EngineContract::parseCheckpointHeading(bytes, &headingLength);
    if (!heading)
        return damaged(u"its heading cannot be read"_s);
    // The size is tested first because chopped() and last() must not be asked for more bytes than
    // there are. With a heading of 100 bytes, the file needs at least 132.
    if (bytes.size() < headingLength + DigestBytes ||
        QCryptographicHash::hash(QByteArrayView(bytes).chopped(DigestBytes), QCryptographicHash::Sha256) !=
            QByteArrayView(bytes).last(DigestBytes))
        return damaged(u"its content is not what was written"_s);
    Checkpoint checkpoint;
    checkpoint.settings = heading->settings;
    checkpoint.takenAt = heading->takenAt;
    QDataStream in(QByteArrayView(bytes).sliced(headingLength).chopped(DigestBytes).toByteArray());
    in.setVersion(QDataStream::Qt_6_4);
    qint64 startedAt = 0;
    in >> startedAt >> checkpoint.secondsBefore >> checkpoint.marks.links >> checkpoint.marks.fragmentLinks >>
        checkpoint.marks.words >> checkpoint.crawl;
    // A failed read leaves its status set, so one test covers all the fields.
    if (in.status() != QDataStream::Ok)
        return damaged(u"it ends too early"_s);
    checkpoint.startedAt = QDateTime::fromMSecsSinceEpoch(startedAt);
    return checkpoint;
}
