#include "EngineLock.h"

#include <QDir>

#include <windows.h>

using namespace Qt::StringLiterals;

// On Windows an engine holds the lock file by keeping it open for writing while sharing only reading:
// no other engine can open it for writing, nobody can remove it while it is open, and the system
// closes a dead process's handles.

namespace {

std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

qint64 readPid(HANDLE handle)
{
    char text[24] = {};
    DWORD read = 0;
    OVERLAPPED at{};
    if (!ReadFile(handle, text, sizeof text - 1, &read, &at) || read == 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, int(read)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace

EngineLock::~EngineLock()
{
    release();
}

std::optional<EngineLockRefusal> EngineLock::acquire(const QString& path)
{
    release();
    const HANDLE handle = CreateFileW(nativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION)
            return EngineLockRefusal{engineLockHolder(path), {}};
        return EngineLockRefusal{0, path + u": error "_s + QString::number(error)};
    }
    const QByteArray pid = QByteArray::number(qint64(GetCurrentProcessId()));
    DWORD written = 0;
    if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !SetEndOfFile(handle) ||
        !WriteFile(handle, pid.constData(), DWORD(pid.size()), &written, nullptr)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        return EngineLockRefusal{0, path + u": error "_s + QString::number(error)};
    }
    m_handle = reinterpret_cast<qintptr>(handle);
    m_path = path;
    return std::nullopt;
}

void EngineLock::release()
{
    if (m_handle < 0)
        return;
    CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
    // Fails when another engine has opened it meanwhile: that one removes it when it leaves.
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

qint64 engineLockHolder(const QString& path)
{
    const HANDLE handle =
        CreateFileW(nativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    const qint64 pid = readPid(handle);
    CloseHandle(handle);
    return pid;
}
