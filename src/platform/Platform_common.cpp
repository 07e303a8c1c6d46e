/*
 * Finds the program's own folder and a Chromium browser through Qt alone, and words the message
 * for a missing browser.
 */
#include "Platform.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace Platform {

QString applicationFolder()
{
    QString folder = QCoreApplication::applicationDirPath();
    // The size check keeps a bare "/" whole, while "/opt/app/" becomes "/opt/app".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QString browserProgram()
{
    const QString chosen = qEnvironmentVariable("KESTROW_CHROMIUM");
    // A set variable is final: if it names nothing executable the result is empty, with no
    // fallback to the names below.
    if (!chosen.isEmpty()) {
        if (chosen.contains(u'/'))
            return QFileInfo(chosen).isExecutable() && QFileInfo(chosen).isFile() ? chosen : QString();
        return QStandardPaths::findExecutable(chosen);
    }
    for (const QString& name : {u"chromium"_s, u"chromium-browser"_s}) {
        if (const QString found = QStandardPaths::findExecutable(name); !found.isEmpty())
            return found;
    }
    return {};
}

QString browserMissingText(const QString& neededFor)
{
    return neededFor + u" needs the Chromium browser, which was not found: install the chromium package "_s
                       u"(sudo apt install chromium)";
}

} // namespace Platform
