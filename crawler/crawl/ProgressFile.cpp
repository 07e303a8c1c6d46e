#include "ProgressFile.h"

#include "platform/FileTree.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QFile>

using namespace Qt::StringLiterals;

ProgressFile::ProgressFile(QString path, std::function<void(const QString&)> logLine)
    : m_path(std::move(path)), m_logLine(std::move(logLine))
{
    m_sinceStart.start();
}

void ProgressFile::publish(EngineContract::RunProgress progress)
{
    m_sinceLast.start();
    progress.pid = QCoreApplication::applicationPid();
    progress.elapsedMs = m_sinceStart.elapsed();
    const IoStatus written = replaceFile(EngineContract::progressText(progress));
    if (written && !m_failureLogged) {
        m_failureLogged = true;
        if (m_logLine)
            m_logLine(u"Warning: the progress file cannot be written, so the job manager shows no progress: "_s +
                      written->describe());
    }
}

// Written under another name and renamed over the snapshot, so a reader sees the old one or the new
// one whole. Not synced to the disk: a snapshot lost to a power cut is no loss, and a sync twice a
// second would hold up the crawl on a slow disk.
IoStatus ProgressFile::replaceFile(const QByteArray& text) const
{
    const QString temporary = m_path + u".new"_s;
    // A new file each time: whatever has the name (a left-over, or a link someone put there) goes
    // first, so nothing is ever written through a link.
    QFile::remove(temporary);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return IoError{temporary, file.errorString()};
    if (IoStatus failed = writeFully(file, text, true)) {
        file.close();
        QFile::remove(temporary);
        return failed;
    }
    file.close();
    if (IoStatus moved = moveEntry(temporary, m_path)) {
        QFile::remove(temporary);
        return moved;
    }
    return std::nullopt;
}

int ProgressFile::msUntilDue() const
{
    if (!m_sinceLast.isValid())
        return 0;
    return int(qMax<qint64>(0, IntervalMs - m_sinceLast.elapsed()));
}
