/*
 * Names the folder and file of a crawl's checkpoint, and writes and reads the heading at its
 * start. The writer and the parser share one set of constants, so what one writes the other
 * accepts. The fingerprint stored in the heading is made separately by settingsFingerprint(), and
 * comparing it is left to the caller.
 */
#include "CrawlCheckpoint.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace EngineContract {

namespace {

constexpr QByteArrayView FirstLine = "KSW checkpoint 1\n";
constexpr QByteArrayView SettingsKey = "settings ";
constexpr QByteArrayView TakenKey = "taken ";

} // namespace

QString resumeOption()
{
    return u"--resume"_s;
}

QString crawlFolderName(const QString& projectName)
{
    return (projectName.isEmpty() ? u"project"_s : projectName) + u".crawl"_s;
}

QString checkpointFileName()
{
    return u"checkpoint"_s;
}

QString checkpointPath(const QString& infoStoreFolder, const QString& projectName)
{
    return infoStoreFolder + u'/' + crawlFolderName(projectName) + u'/' + checkpointFileName();
}

QByteArray settingsFingerprint(QByteArrayView projectFile, const CrawlSettings& settings)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(projectFile);
    // Marks where the project file ends, so that text moved from its end to the start of the
    // settings gives another hash.
    hash.addData("\n-- crawl settings --\n");
    // This text leaves out defaults, so a value set to its default gives the same fingerprint as
    // one never set.
    hash.addData(crawlSettingsText(settings));
    return hash.result().toHex();
}

QByteArray checkpointHeadingText(const CheckpointHeading& heading)
{
    return FirstLine.toByteArray() + SettingsKey.toByteArray() + heading.settings + '\n' + TakenKey.toByteArray() +
           heading.takenAt.toUTC().toString(Qt::ISODateWithMs).toLatin1() + "\n\n";
}

std::optional<CheckpointHeading> parseCheckpointHeading(QByteArrayView bytes, qsizetype* length)
{
    bytes = bytes.first(qMin(bytes.size(), MaxCheckpointHeadingBytes));
    if (!bytes.startsWith(FirstLine))
        return std::nullopt;
    qsizetype at = FirstLine.size();
    // Moves on only when the line is complete and has the key, so the lines must be asked for in
    // the order they are written.
    const auto line = [&](QByteArrayView key) -> std::optional<QByteArrayView> {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0 || !bytes.sliced(at, end - at).startsWith(key))
            return std::nullopt;
        const QByteArrayView value = bytes.sliced(at + key.size(), end - at - key.size());
        at = end + 1;
        return value;
    };
    CheckpointHeading heading;
    const std::optional<QByteArrayView> settings = line(SettingsKey);
    if (!settings || settings->size() != 64)
        return std::nullopt;
    heading.settings = settings->toByteArray();
    const std::optional<QByteArrayView> taken = line(TakenKey);
    if (!taken)
        return std::nullopt;
    heading.takenAt = QDateTime::fromString(QString::fromLatin1(*taken), Qt::ISODateWithMs);
    // The empty line must be there too, so a heading cut short is refused.
    if (!heading.takenAt.isValid() || at >= bytes.size() || bytes[at] != '\n')
        return std::nullopt;
    // Counts the empty line: the engine's own data starts at this offset.
    if (length)
        *length = at + 1;
    return heading;
}

} // namespace EngineContract
