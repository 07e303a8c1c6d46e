#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The engine's progress snapshot: a small text file beside the lock file that the engine replaces
// about twice a second while it works, and once more when it ends, always whole (written under
// another name and renamed), so a reader never sees half of one. The job manager shows it while a
// run goes on and reads how the run ended from the last one.
//
//     KSW progress 1
//     pid=4711
//     state=running
//     pages=120
//     checked=950
//     broken=2
//     waiting=310
//     elapsed-ms=8512
//     reason=
//
// One "key=value" a line, UTF-8; a reader ignores keys it does not know, so later engines may add some.
namespace EngineContract {

QString progressFileName(); // "KSW.prg"
QString progressFilePath(const QString& applicationFolder);

struct RunProgress
{
    enum class State
    {
        Running,
        Completed,
        Stopped,
        Failed
    };

    qint64 pid = 0;
    State state = State::Running;
    qint64 pagesCrawled = 0;
    qint64 linksChecked = 0;
    qint64 brokenLinks = 0;
    qint64 urlsWaiting = 0;
    qint64 elapsedMs = 0;
    QString reason; // why a run did not complete, in the words of the log; one line

    // Pages a second over the run so far; 0 before the first second.
    double pagesPerSecond() const;
};

// At most this many bytes are read; a longer file is not a snapshot.
constexpr qsizetype MaxProgressFileBytes = 4096;

QByteArray progressText(const RunProgress& progress);
// The snapshot in text, or nothing when it is not one: a missing or wrong first line, a missing or
// malformed number, an unknown state, more than MaxProgressFileBytes.
std::optional<RunProgress> parseProgress(QByteArrayView text);
// The snapshot file at path, or nothing when it is missing, unreadable or not a snapshot.
std::optional<RunProgress> readProgressFile(const QString& path);

} // namespace EngineContract
