#pragma once

#include <QString>

#include <optional>

// The lock file that tells the job manager an engine is at work, with both of its sides: the engine's
// hold and the job manager's look. One engine works in a folder at a time: it holds the file alone (an
// exclusive flock on POSIX systems, a handle that shares no writing on Windows) and writes its process
// id into it, and removes it when it leaves. A second engine finds the file held and goes, naming the
// first; it touches none of the first one's files.
//
// An engine that dies without leaving (killed, crashed, out of memory, a power cut) leaves the file
// behind, but not its hold: the system lets go of a dead process's locks and handles. That is how an
// engine and the job manager tell a live engine from a left-over file, which the next engine takes over.

// Why the lock file could not be taken.
struct EngineLockRefusal
{
    qint64 holderPid = 0; // another engine holds it: that one's process id, 0 when it cannot be read
    QString problem;      // empty when another engine holds it; else why the file cannot be used

    bool heldByAnother() const { return problem.isEmpty(); }
};

class EngineLock
{
public:
    EngineLock() = default;
    ~EngineLock();
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

    // Creates the file if needed and holds it, with this process's id in it. A file the engine creates
    // gets its name only once it is held. A symbolic link at path is removed (never written through)
    // and a file is made in its place.
    std::optional<EngineLockRefusal> acquire(const QString& path);
    // Lets go and removes the file. Safe to call more than once.
    void release();
    bool isHeld() const { return m_handle >= 0; }

private:
    QString m_path;
    qintptr m_handle = -1; // a file descriptor, or a Windows HANDLE
};

enum class EngineLockState
{
    Absent,    // no file there (a folder of that name counts as absent)
    Held,      // an engine holds it, or the system cannot tell: the run goes on
    Abandoned, // a file that no engine holds; it has been removed
};

// The job manager's look at the lock file at path. A file that no engine holds is removed, the way the
// engine would have removed it, and reported as Abandoned: its run ended without finishing.
EngineLockState clearAbandonedEngineLock(const QString& path);

// The process id that the engine holding the lock file at path wrote in it; 0 when there is none.
qint64 engineLockHolder(const QString& path);
