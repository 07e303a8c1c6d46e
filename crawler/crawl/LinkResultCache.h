#pragma once

#include "platform/IoError.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// The good answers of external links (and, when the project asks, of internal links that are only
// checked), remembered between a project's runs in its information store, so that a project checked
// every week does not ask the same thousands of servers the same question every time. Only a direct 2xx answer is kept;
// a link that failed, was refused or redirected is forgotten and always asked again, so a fixed link shows as fixed at
// once and an outage is never hidden. An answer older than the maximum age is asked again. A URL with a user name and
// password in it is never written down.
//
// The file: a first line "KSW link results 1", then a line "<checked at, seconds since 1970>\t<HTTP
// status>\t<URL>" for each answer. It is written whole and atomically; one that cannot be read is set
// aside (renamed "<file>.damaged") and the run starts with none.
class LinkResultCache
{
public:
    static constexpr qsizetype MaxEntries = 200'000;
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    struct Answer
    {
        qint64 checkedAt = 0; // seconds since 1970
        int status = 0;
    };

    // path: the file; maxAgeSeconds: how long an answer is taken; now: the run's time.
    LinkResultCache(QString path, qint64 maxAgeSeconds, qint64 now);

    // Reads the file, when there is one; what the log should say when it had to be set aside.
    std::optional<QString> load();
    // The answer for url that is young enough to take, if there is one.
    std::optional<Answer> fresh(QByteArrayView url) const;
    // What this run learnt of url: a good answer kept, anything else forgotten.
    void remember(const QByteArray& url, int status);
    void forget(const QByteArray& url);
    // Writes the answers young enough to be taken next time, the newest MaxEntries of them.
    IoStatus save() const;

    qsizetype size() const { return m_answers.size(); }

private:
    QString m_path;
    qint64 m_maxAge;
    qint64 m_now;
    QHash<QByteArray, Answer> m_answers;
};
