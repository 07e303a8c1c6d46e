/*
 * Holds link answers in a hash from URL to time and status, loaded from a tab-separated text file
 * and written back to it. load() comes first, then fresh() is asked before a link is checked and
 * remember() or forget() records the outcome; save() writes what is left. The time given to the
 * constructor serves as the present throughout, so an answer's age does not change while the
 * object lives.
 */
#include "LinkResultCache.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Heading = "KSW link results 1";

} // namespace

LinkResultCache::LinkResultCache(QString path, qint64 maxAgeSeconds, qint64 now)
    : m_path(std::move(path)), m_maxAge(maxAgeSeconds), m_now(now)
{
}

std::optional<QString> LinkResultCache::load()
{
    if (!QFileInfo::exists(m_path))
        return std::nullopt;
    // Empties the map as well, since lines before the bad one may already be in it. An earlier
    // damaged file is removed first because QFile::rename does not overwrite.
    const auto setAside = [this](const QString& why) -> QString {
        m_answers.clear();
        const QString aside = m_path + u".damaged"_s;
        QFile::remove(aside);
        const bool moved = QFile::rename(m_path, aside);
        return u"The remembered link results could not be used ("_s + why + u"); " +
               (moved ? u"they were set aside as "_s + QDir::toNativeSeparators(aside)
                      : u"they are left as they are"_s) +
               u", and every link is asked afresh.";
    };
    if (QFileInfo(m_path).size() > MaxFileBytes)
        return setAside(u"the file is larger than "_s + QString::number(MaxFileBytes / (1024 * 1024)) + u" MiB");
    const IoResult<QByteArray> text = readWholeFile(m_path);
    if (!text.ok())
        return setAside(text.error().reason);
    const QList<QByteArray> lines = text.value().split('\n');
    if (lines.isEmpty() || lines.first() != Heading)
        return setAside(u"its first line is not \""_s + QString::fromLatin1(Heading) + u'"');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The newline that ends the last line leaves an empty piece after the split.
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> fields = lines[i].split('\t');
        bool timeOk = false;
        bool statusOk = false;
        // value() gives an empty field when the line is too short, so both conversions just fail;
        // fields[2] is read only after the size test has passed.
        const qint64 checkedAt = fields.value(0).toLongLong(&timeOk);
        const int status = fields.value(1).toInt(&statusOk);
        if (fields.size() != 3 || !timeOk || !statusOk || status < 200 || status > 299 || fields[2].isEmpty() ||
            m_answers.size() >= MaxEntries)
            return setAside(u"line "_s + QString::number(i + 1) + u" is not a remembered answer");
        // An answer exactly at the maximum age is already too old: with 3600 seconds, one 3599
        // seconds old is kept and one 3600 old is dropped. A time in the future is dropped too,
        // but neither makes the file damaged.
        if (m_now - checkedAt < m_maxAge && checkedAt <= m_now)
            m_answers.insert(fields[2], {checkedAt, status});
    }
    return std::nullopt;
}

std::optional<LinkResultCache::Answer> LinkResultCache::fresh(QByteArrayView url) const
{
    const auto found = m_answers.constFind(url.toByteArray());
    if (found == m_answers.cend() || m_now - found->checkedAt >= m_maxAge || found->checkedAt > m_now)
        return std::nullopt;
    return *found;
}

void LinkResultCache::remember(const QByteArray& url, int status)
{
    // A URL with a user name and password in it is not written down: the file is no place for secrets.
    const qsizetype authority = url.indexOf("://") + 3;
    const qsizetype path = url.indexOf('/', authority);
    const bool userInfo = url.left(path < 0 ? url.size() : path).indexOf('@', authority) >= 0;
    // A tab or newline in the URL would break the line format, and load() would then refuse the
    // whole file. Forgetting also removes an older good answer for the same URL.
    if (status < 200 || status > 299 || userInfo || url.contains('\n') || url.contains('\t'))
        return forget(url);
    m_answers.insert(url, {m_now, status});
}

void LinkResultCache::forget(const QByteArray& url)
{
    m_answers.remove(url);
}

IoStatus LinkResultCache::save() const
{
    std::vector<std::pair<QByteArray, Answer>> kept;
    kept.reserve(size_t(m_answers.size()));
    for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it) {
        if (m_now - it->checkedAt < m_maxAge)
            kept.emplace_back(it.key(), it.value());
    }
    // The newest first, so that the bound drops the oldest; the same order every time for the same answers.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return a.second.checkedAt != b.second.checkedAt ? a.second.checkedAt > b.second.checkedAt : a.first < b.first;
    });
    // load() refuses a file with more fresh answers than this, so the cut keeps the file readable.
    if (qsizetype(kept.size()) > MaxEntries)
        kept.resize(size_t(MaxEntries));
    QByteArray text = Heading + '\n';
    for (const auto& [url, answer] : kept)
        text += QByteArray::number(answer.checkedAt) + '\t' + QByteArray::number(answer.status) + '\t' + url + '\n';
    return writeWholeFileAtomically(m_path, text);
}
