/*
 * Turns a run's broken links into compact JSON and back. A record is filled through addBroken,
 * which holds it within its bounds; encode makes the bytes and writeRunRecord puts them at the
 * path that runRecordPath names. The way back goes through readRunRecord and decode, which refuses
 * a malformed file as a whole and refills the record through addBroken, so a record read obeys the
 * same bounds as one built link by link.
 */
#include "RunRecord.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

const QString FormatName = u"Kestrow run record"_s;
constexpr int FormatVersion = 1;

} // namespace

void RunRecord::addBroken(const QByteArray& url, const RecordedOutcome& outcome)
{
    // A URL already held keeps its first outcome. This test comes before the bounds, so a repeat
    // does not mark a full record as incomplete.
    if (broken.contains(url))
        return;
    // The second bound is on the addresses together: with 16,777,200 bytes held, a URL of 20 bytes
    // would pass 16,777,216 and is left out. A shorter one may still fit later, but complete stays
    // false.
    if (broken.size() >= MaxBroken || m_urlBytes + url.size() > MaxUrlBytes) {
        complete = false;
        return;
    }
    m_urlBytes += url.size();
    broken.insert(url, outcome);
}

QByteArray RunRecord::encode() const
{
    QJsonArray links;
    // QHash has no fixed order, so the same links may be listed differently from one file to the
    // next.
    for (auto it = broken.cbegin(); it != broken.cend(); ++it)
        links.append(QJsonObject{
            {u"url"_s, QString::fromLatin1(it.key())}, {u"category"_s, it->category}, {u"detail"_s, it->detail}});
    const QJsonObject root{
        {u"format"_s, FormatName},
        {u"version"_s, FormatVersion},
        {u"finished"_s, finishedAt.toUTC().toString(Qt::ISODate)},
        {u"complete"_s, complete},
        {u"broken"_s, links},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<RunRecord> RunRecord::decode(const QByteArray& bytes, QString* problem)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        *problem = u"it is not JSON ("_s + error.errorString() + u" at byte " + QString::number(error.offset) + u')';
        return std::nullopt;
    }
    // JSON with an array at the top gives an empty object here, and an absent version reads as 0,
    // so both are refused by the test below.
    const QJsonObject root = document.object();
    if (root.value(u"format"_s).toString() != FormatName || root.value(u"version"_s).toInt() != FormatVersion) {
        *problem = u"it is not a run record of this version"_s;
        return std::nullopt;
    }
    RunRecord record;
    record.finishedAt = QDateTime::fromString(root.value(u"finished"_s).toString(), Qt::ISODate);
    const QJsonValue complete = root.value(u"complete"_s);
    const QJsonValue links = root.value(u"broken"_s);
    if (!record.finishedAt.isValid() || !complete.isBool() || !links.isArray()) {
        *problem = u"a field is missing or of the wrong kind"_s;
        return std::nullopt;
    }
    // Set before the links are added, because addBroken may still lower it to false when the file
    // lists more than a record keeps.
    record.complete = complete.toBool();
    for (const QJsonValue& link : links.toArray()) {
        const QJsonObject entry = link.toObject();
        const QJsonValue url = entry.value(u"url"_s);
        const QJsonValue category = entry.value(u"category"_s);
        const QJsonValue detail = entry.value(u"detail"_s);
        if (!url.isString() || url.toString().isEmpty() || !category.isString() || !detail.isString()) {
            *problem = u"a link's entry is missing a field or has one of the wrong kind"_s;
            return std::nullopt;
        }
        record.addBroken(url.toString().toLatin1(), {category.toString(), detail.toString()});
    }
    return record;
}

QString runRecordPath(const QString& infoStoreDir, const QString& projectName)
{
    return infoStoreDir + u'/' + (projectName.isEmpty() ? u"project"_s : projectName) + u".last-run.json";
}

IoResult<std::optional<RunRecord>> readRunRecord(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::optional<RunRecord>();
    // Tested before the file is read into memory; one of exactly MaxFileBytes still passes.
    if (info.isFile() && info.size() > RunRecord::MaxFileBytes)
        return IoError{path, u"it is larger than any run record"_s};
    const IoResult<QByteArray> bytes = readWholeFile(path);
    if (!bytes.ok())
        return bytes.error();
    QString problem;
    std::optional<RunRecord> record = RunRecord::decode(bytes.value(), &problem);
    if (!record)
        return IoError{path, problem};
    return record;
}

IoStatus writeRunRecord(const QString& path, const RunRecord& record)
{
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return IoError{folder, u"the folder cannot be created"_s};
    return writeWholeFileAtomically(path, record.encode());
}
