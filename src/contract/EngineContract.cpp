/*
 * Supplies the file names, paths, arguments and sentences by which the crawl engine is started and
 * its output found. The functions keep no state, and the paths are joined from the name functions,
 * so a changed folder or file name reaches the paths built on it. "KSW" is spelled out again in
 * the lock file, the log pointer and engineCommandLine(), which a change to engineName() does not
 * reach.
 */
#include "EngineContract.h"

#include "platform/Platform.h"

using namespace Qt::StringLiterals;

namespace EngineContract {

QString engineName()
{
    return u"KSW"_s;
}

QString engineExecutableName()
{
    return engineName() + Platform::executableSuffix();
}

QString engineExecutablePath(const QString& engineFolder)
{
    return engineFolder + u'/' + engineExecutableName();
}

QString configOptionPrefix()
{
    return u"--c="_s;
}

QString accessFromStdinOption()
{
    return u"--access-from-stdin"_s;
}

QString projectFileSuffix()
{
    return u".ini"_s;
}

QString projectFileName(const QString& projectName)
{
    return projectName + projectFileSuffix();
}

QStringList engineArguments(const QString& projectName)
{
    // One list element without quotes: a project name with blanks stays a single argument.
    return {configOptionPrefix() + projectFileName(projectName)};
}

QString engineCommandLine(const QString& shortApplicationFolder, const QString& projectName)
{
    // A single string needs the quotes around the file name. The folder gets none, so it must be a
    // path without blanks.
    return shortApplicationFolder + u"\\KSW.exe " + configOptionPrefix() + u'"' + projectFileName(projectName) + u'"';
}

QString lockFileName()
{
    return u"KSW.lok"_s;
}

QString logPointerFileName()
{
    return u"KSW.act"_s;
}

QString logsFolderName()
{
    return u"Logs"_s;
}

QString reportsFolderName()
{
    return u"Reports"_s;
}

QString reportMainPage()
{
    return u"default.htm"_s;
}

QString infoStoreFolderName()
{
    return u"InformationStores"_s;
}

QString projectFilePath(const QString& workFolder, const QString& projectName)
{
    return workFolder + u'/' + projectFileName(projectName);
}

QString lockFilePath(const QString& workFolder)
{
    return workFolder + u'/' + lockFileName();
}

QString otherEngineAtWork(qint64 pid)
{
    // A pid of 0 or less leaves out the process number.
    return u"another crawl engine"_s + (pid > 0 ? u" (process "_s + QString::number(pid) + u')' : QString()) +
           u" is at work in this folder";
}

QString reportFolderPath(const QString& workFolder, const QString& projectName)
{
    return workFolder + u'/' + reportsFolderName() + u'/' + projectName;
}

QString logPointerPath(const QString& workFolder)
{
    return workFolder + u'/' + logPointerFileName();
}

QString logPathFromPointer(const QString& workFolder, const QString& pointerContent)
{
    // The content is used as it stands; a line end left in it would become part of the path.
    return workFolder + u'/' + logsFolderName() + u'/' + pointerContent;
}

QString completionPhrase()
{
    return u"Crawl of project"_s;
}

QString summaryProjectToken(const QString& projectName)
{
    // The dash keeps a word in the name's place in summarySentence().
    if (projectName.isEmpty())
        return u"-"_s;
    QString token = projectName;
    for (QChar& c : token) {
        // Keeps the name one word, so "my shop" becomes "my_shop", the same token as a project
        // really named that.
        if (c.isSpace())
            c = u'_';
    }
    return token;
}

QString timeTakenText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const auto unit = [](qint64 count, QStringView singular) -> QString {
        return QString::number(count) + u' ' + singular + (count == 1 ? u""_s : u"s"_s);
    };
    // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const qint64 rest = seconds % 60;
    QStringList parts;
    if (hours > 0)
        parts << unit(hours, u"hour");
    if (minutes > 0)
        parts << unit(minutes, u"minute");
    // Parts that are zero are left out, so 3600 gives "1 hour", but 0 still gives "0 seconds".
    if (rest > 0 || parts.isEmpty())
        parts << unit(rest, u"second");
    return parts.join(u' ');
}

QString summarySentence(const QString& projectName, qint64 seconds)
{
    return completionPhrase() + u' ' + summaryProjectToken(projectName) + u' ' + timeTakenText(seconds) + u'.';
}

} // namespace EngineContract
