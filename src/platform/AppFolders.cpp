#include "AppFolders.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The install layout, relative to the prefix, as the build's install rules use it.
constexpr QStringView ProgramDir = u"" KESTROW_INSTALL_BINDIR;
constexpr QStringView EngineDir = u"" KESTROW_INSTALL_ENGINEDIR;
constexpr QStringView HelpDir = u"" KESTROW_INSTALL_HELPDIR;

// The install prefix of a program in programFolder: the folder that many levels up, as the
// program's own folder is deep below the prefix ("bin": one level).
QString installPrefix(const QString& programFolder)
{
    QString prefix = programFolder;
    const qsizetype levels = QDir::cleanPath(ProgramDir.toString()).split(u'/', Qt::SkipEmptyParts).size();
    for (qsizetype i = 0; i < levels; ++i)
        prefix = QFileInfo(prefix).path();
    return prefix;
}

QString below(const QString& prefix, QStringView relative)
{
    return QDir::cleanPath(prefix + u'/' + relative);
}

} // namespace

QString portableMarkerName()
{
    return u"portable"_s;
}

AppFolders portableAppFolders(const QString& folder)
{
    return {AppFolders::Layout::Portable, folder, folder, folder, folder};
}

AppFolders appFoldersFor(const QString& programFolder, const QString& userDataFolder)
{
    const QString program = QDir::cleanPath(programFolder);
    if (QFileInfo::exists(program + u'/' + portableMarkerName()))
        return portableAppFolders(program);
    const QString prefix = installPrefix(program);
    return {AppFolders::Layout::Installed, program, below(prefix, EngineDir), below(prefix, HelpDir),
            QDir::cleanPath(userDataFolder)};
}

AppFolders runningAppFolders()
{
    return appFoldersFor(Platform::applicationFolder(),
                         QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

IoStatus enterWorkFolder(const AppFolders& folders)
{
    if (!QDir().mkpath(folders.workFolder))
        return IoError{folders.workFolder, u"the work folder could not be created"_s};
    if (!QDir::setCurrent(folders.workFolder))
        return IoError{folders.workFolder, u"the work folder could not be entered"_s};
    return std::nullopt;
}
