#pragma once

#include <QString>

// The lock file that tells the job manager an engine is at work. It exists while at least one engine
// in the folder holds it: every engine takes a shared hold on the same file, and the one that finds
// itself the last holder when it leaves removes the file. So engines running side by side never
// remove the file under one another, and a file left behind by an engine that was killed is taken
// over by the next engine and removed when that one finishes.
class EngineLock
{
public:
    EngineLock() = default;
    ~EngineLock();
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

    // Creates the file if needed and takes a shared hold on it. Returns an error text, or empty.
    QString acquire(const QString& path);
    // Lets go; removes the file when no other engine holds it. Safe to call more than once.
    void release();
    bool isHeld() const { return m_fd >= 0; }

private:
    QString m_path;
    int m_fd = -1;
};
