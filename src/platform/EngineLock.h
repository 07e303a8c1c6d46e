#pragma once

#include <QString>

// The lock file that tells the job manager an engine is at work, with both of its sides: the engine's
// hold and the job manager's look. The file exists while at least one engine in the folder holds it:
// every engine holds the same file (a shared flock on POSIX systems, an open handle that refuses
// deletion on Windows), and the one that finds itself the last holder when it leaves removes it. So
// engines running side by side never remove the file under one another.
//
// An engine that dies without leaving (killed, crashed, out of memory, a power cut) leaves the file
// behind, but not its hold: the system lets go of a dead process's locks and handles. That is how
// the job manager tells a live engine from a left-over file.
class EngineLock
{
public:
    EngineLock() = default;
    ~EngineLock();
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

    // Creates the file if needed and holds it. A file the engine creates gets its name only once it is
    // held, so no one ever sees the file of a live engine unheld. Returns an error text, or empty.
    QString acquire(const QString& path);
    // Lets go; removes the file when no other engine holds it. Safe to call more than once.
    void release();
    bool isHeld() const { return m_handle >= 0; }

private:
    QString m_path;
    qintptr m_handle = -1; // a file descriptor, or a Windows HANDLE
};

enum class EngineLockState {
    Absent,    // no file there (a folder of that name counts as absent)
    Held,      // an engine holds it, or the system cannot tell: the run goes on
    Abandoned, // a file that no engine holds; it has been removed
};

// The job manager's look at the lock file at path. A file that no engine holds is removed, the way the
// last engine would have removed it, and reported as Abandoned: its run ended without finishing.
EngineLockState clearAbandonedEngineLock(const QString& path);
