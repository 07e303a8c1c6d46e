#pragma once

#include "contract/RunProgress.h"
#include "platform/IoError.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>

// Publishes the engine's progress snapshot (contract/RunProgress.h) for the job manager to show.
// Progress is a courtesy to the watcher: a snapshot that cannot be written never stops the crawl;
// the first such failure is handed to the log and later ones pass quietly.
class ProgressFile
{
public:
    // The time between two snapshots while the crawl goes on.
    static constexpr int IntervalMs = 500;

    ProgressFile(QString path, std::function<void(const QString&)> logLine);

    // Writes progress now; its pid and elapsed time are filled in.
    void publish(EngineContract::RunProgress progress);
    // Whether IntervalMs have passed since the last snapshot.
    bool isDue() const { return !m_sinceLast.isValid() || m_sinceLast.elapsed() >= IntervalMs; }
    // Milliseconds until the next snapshot is due, at least 0.
    int msUntilDue() const;

private:
    IoStatus replaceFile(const QByteArray& text) const;

    QString m_path;
    std::function<void(const QString&)> m_logLine;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceLast;
    bool m_failureLogged = false;
};
