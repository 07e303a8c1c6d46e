#include "EngineLock.h"

#include <QDir>

#include <windows.h>

using namespace Qt::StringLiterals;

// On Windows an engine holds the lock file by keeping it open without sharing deletion: nobody can
// remove it while any engine has it open, and the system closes a dead process's handles.

namespace {

std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

EngineLock::~EngineLock()
{
    release();
}

QString EngineLock::acquire(const QString& path)
{
    release();
    const HANDLE handle = CreateFileW(nativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return path + u": error "_s + QString::number(GetLastError());
    m_handle = reinterpret_cast<qintptr>(handle);
    m_path = path;
    return {};
}

void EngineLock::release()
{
    if (m_handle < 0)
        return;
    CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
    // Fails while another engine still has the file open: that one removes it when it leaves.
    DeleteFileW(nativePath(m_path).c_str());
}

EngineLockState clearAbandonedEngineLock(const QString& path)
{
    const std::wstring native = nativePath(path);
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return EngineLockState::Absent;
    if (DeleteFileW(native.c_str()))
        return EngineLockState::Abandoned;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return EngineLockState::Absent;
    case ERROR_SHARING_VIOLATION:
        return EngineLockState::Held;
    default:
        // Not removable (a read-only folder) but not held either: its run is over.
        return EngineLockState::Abandoned;
    }
}
