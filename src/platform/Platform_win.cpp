#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <windows.h>

#include <vector>

using namespace Qt::StringLiterals;

extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;

namespace Platform {

QString executableSuffix()
{
    return u".exe"_s;
}

QString shortPath(const QString& path)
{
    const std::wstring longPath = QDir::toNativeSeparators(path).toStdWString();
    const DWORD needed = GetShortPathNameW(longPath.c_str(), nullptr, 0);
    if (needed == 0)
        return QDir::toNativeSeparators(path);
    std::vector<wchar_t> buffer(needed);
    const DWORD written = GetShortPathNameW(longPath.c_str(), buffer.data(), needed);
    if (written == 0 || written >= needed)
        return QDir::toNativeSeparators(path);
    return QString::fromWCharArray(buffer.data(), static_cast<qsizetype>(written));
}

bool askProcessToStop(qint64)
{
    // A detached console program has no signal to tidy up on; the job manager ends it instead.
    return false;
}

bool endProcess(qint64 pid)
{
    if (pid <= 0)
        return false;
    const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (!process)
        return false;
    const bool ended = TerminateProcess(process, 1);
    CloseHandle(process);
    return ended;
}

IoResult<int> pipeHolding(const QByteArray&)
{
    // A handle, not a descriptor, would be inherited here; until the launcher passes one, a project
    // with secrets is refused rather than handed over another way.
    return IoError{QStringLiteral("(pipe)"),
                   QStringLiteral("handing a project's access to the engine is not built for Windows yet")};
}

void closeDescriptor(int) {}

std::optional<QString> secretFileProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("the file does not exist");
    if (!info.isFile())
        return QStringLiteral("it is not a plain file");
    // NTFS permissions are looked up only while this counter is raised.
    ++qt_ntfs_permission_lookup;
    const QFile::Permissions permissions = QFile::permissions(path);
    --qt_ntfs_permission_lookup;
    if (permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
        return QStringLiteral("others than its owner may read or write it; make it yours alone");
    return std::nullopt;
}

} // namespace Platform
