/*
 * Runs the engine as a child process in a temporary application folder and reads back the files it
 * leaves. The folder exists from construction on; writeProject comes before start or run, and the
 * readers are of use once the engine has written something. run is start followed by waitFor,
 * which a test calls separately to act while the engine works. The project name in settings links
 * the steps: it names the project file, the engine's argument and the report folder, so it should
 * not change between them.
 */
#include "EngineHarness.h"

#include "contract/EngineContract.h"
#include "platform/SystemText.h"
#include "run/LogSummary.h"
#include "settings/ProjectFileWriter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

using namespace Qt::StringLiterals;

EngineHarness::EngineHarness() : settings(defaultProjectSettings(productIdentity()))
{
    settings.ProjectName = u"site"_s;
    // The temporary directory creates only the outer folder; this one has to exist before a file
    // is written to it or the engine starts in it.
    QDir().mkpath(folder());
}

void EngineHarness::writeProject(const QList<QPair<QString, QString>>& replacements)
{
    QString text = buildProjectFileText(settings, productIdentity());
    // Replacements run in order over the whole text, so a later one also sees what an earlier one
    // put in, and every occurrence changes.
    for (const auto& [from, to] : replacements)
        text.replace(from, to);
    QFile file(path(settings.ProjectName + u".ini"));
    if (file.open(QIODevice::WriteOnly))
        file.write(encodeSystemText(text));
}

std::unique_ptr<QProcess> EngineHarness::start(const QStringList& extraArguments)
{
    auto engine = std::make_unique<QProcess>();
    engine->setWorkingDirectory(folder());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A proxy set in the tester's environment could otherwise take requests meant for a server
    // inside the test.
    for (const QString& proxy :
         {u"http_proxy"_s, u"https_proxy"_s, u"HTTP_PROXY"_s, u"HTTPS_PROXY"_s, u"ALL_PROXY"_s, u"all_proxy"_s})
        environment.remove(proxy);
    engine->setProcessEnvironment(environment);
    engine->setProcessChannelMode(QProcess::SeparateChannels);
    engine->setStandardOutputFile(QProcess::nullDevice());
    if (childSetUp)
        engine->setChildProcessModifier(childSetUp);
    QStringList arguments = EngineContract::engineArguments(settings.ProjectName);
    arguments << u"--timeout=5"_s << u"--connect-timeout=2"_s << extraArguments;
    // With a launcher of {"a", "b"}, the program is a and its arguments are b, the engine's path,
    // then the engine's own arguments.
    if (launcher.isEmpty())
        engine->start(QStringLiteral(KSW_EXECUTABLE), arguments);
    else
        engine->start(launcher.first(), launcher.mid(1) + QStringList{QStringLiteral(KSW_EXECUTABLE)} + arguments);
    engine->waitForStarted();
    return engine;
}

EngineHarness::Result EngineHarness::waitFor(QProcess& engine, int timeoutMs)
{
    // A process that has already ended emits finished no more, so entering the loop would wait out
    // the whole timeout.
    if (engine.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&engine, &QProcess::finished, &loop, &QEventLoop::quit);
        // The loop is the timer's context object, so a timer still pending when the loop is
        // destroyed never fires.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Both the signal and the timer quit the loop; the state tells which came first.
    if (engine.state() != QProcess::NotRunning) {
        engine.kill();
        engine.waitForFinished();
        return {-1, true, "the engine did not finish in time"};
    }
    return {engine.exitCode(), engine.exitStatus() == QProcess::CrashExit, engine.readAllStandardError()};
}

EngineHarness::Result EngineHarness::run(const QStringList& extraArguments, int timeoutMs)
{
    const std::unique_ptr<QProcess> engine = start(extraArguments);
    return waitFor(*engine, timeoutMs);
}

bool EngineHarness::lockExists() const
{
    return QFile::exists(path(EngineContract::lockFileName()));
}

QString EngineHarness::logPointer() const
{
    // An unreadable pointer file gives a null string, the same as a missing one.
    const IoResult<QString> pointer = readSystemTextFile(EngineContract::logPointerPath(folder()));
    return pointer.ok() ? pointer.value() : QString();
}

QString EngineHarness::logText() const
{
    return readLatestLog(folder());
}

QString EngineHarness::report(const QString& name) const
{
    QFile file(path(u"Reports/"_s + settings.ProjectName + u'/' + name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

namespace {

// Splits one line at commas outside quotes. For example, a,"b ""c"", d" gives two fields: a, and b
// "c", d.
QStringList parseCsvLine(QStringView line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // A doubled quote inside a quoted field is one literal quote; the extra step skips its
            // second half, which would otherwise end the field.
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here; an empty line gives one empty field.
    fields << field;
    return fields;
}

} // namespace

QList<QStringList> EngineHarness::linkRows() const
{
    QList<QStringList> rows;
    // Lines are split before quotes are looked at, so this relies on no field holding CR LF. A
    // missing report reads as empty text and gives no rows.
    const QStringList lines = report(u"links.csv"_s).split(u"\r\n"_s, Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(1))
        rows << parseCsvLine(line);
    return rows;
}

QStringList EngineHarness::linkRow(const QString& target) const
{
    // Matches the second field exactly and returns the first such row; the file is read anew on
    // each call.
    for (const QStringList& row : linkRows()) {
        if (row.size() > 1 && row.at(1) == target)
            return row;
    }
    return {};
}

QString summaryTimeOf(const QString& log)
{
    if (!log.contains(EngineContract::completionPhrase()))
        return {};
    const QString time = summaryTimeTaken(log); // the job manager's own reading
    // summaryTimeTaken hands back the log itself when it finds no time, so an unchanged text
    // counts as none.
    return time != log ? time : QString();
}
