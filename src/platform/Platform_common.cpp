#include "Platform.h"

#include <QCoreApplication>

namespace Platform {

QString applicationFolder()
{
    QString folder = QCoreApplication::applicationDirPath();
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

} // namespace Platform
