#include "Platform.h"

#include <QCoreApplication>
#include <QDir>

namespace Platform {

QString applicationFolder()
{
    QString folder = QCoreApplication::applicationDirPath();
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QChar nativeSeparator()
{
    return QDir::separator();
}

} // namespace Platform
