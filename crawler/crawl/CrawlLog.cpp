/*
 * Creates a log file for the run, notes its name in a pointer file and writes timed lines to it.
 * Until open() has succeeded in creating the file, lines can reach only the echo on standard
 * output. line() passes its text through logSafeText(), while summary() writes its sentence
 * unchanged, so the completion phrase can stand there whole. The first write failure is kept and
 * ends writing to the file, but not the echo.
 */
#include "CrawlLog.h"

#include "contract/EngineContract.h"
#include "platform/SystemText.h"
#include "platform/WholeFile.h"

#include <QDateTime>
#include <QDir>

#include <cstdio>

using namespace Qt::StringLiterals;

CrawlLog::~CrawlLog() = default;

// Keeps ASCII letters, digits, hyphens and underscores, up to 40 characters: "My Site (2)" becomes
// "My_Site_2". A name with nothing to keep becomes "crawl".
QString logNameStem(const QString& projectName)
{
    QString stem;
    for (const QChar c : projectName) {
        if (stem.size() >= 40)
            break;
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-' || c == u'_'))
            stem += c;
        else if (c == u' ')
            stem += u'_';
    }
    return stem.isEmpty() ? u"crawl"_s : stem;
}

QString logSafeText(const QString& text)
{
    QString safe = text;
    for (QChar& c : safe) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    // The search follows the replacement above, since a phrase split by a line break becomes whole
    // once the break is a space.
    const QString phrase = EngineContract::completionPhrase();
    for (qsizetype at = safe.indexOf(phrase, 0, Qt::CaseInsensitive); at >= 0;
         at = safe.indexOf(phrase, at + 1, Qt::CaseInsensitive)) {
        // Underscores replace spaces one for one, so the length and later positions stay right.
        for (qsizetype i = at; i < at + phrase.size(); ++i) {
            if (safe.at(i) == u' ')
                safe[i] = u'_';
        }
    }
    return safe;
}

IoStatus CrawlLog::open(const QString& folder, const QString& projectName)
{
    if (!QDir().mkpath(folder))
        return IoError{folder, u"the log folder cannot be created"_s};
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    const QString base = logNameStem(projectName) + u'-' + stamp;
    auto file = std::make_unique<QFile>();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = base + (attempt == 0 ? QString() : u'-' + QString::number(attempt)) + u".log";
        file->setFileName(folder + u'/' + name);
        // NewOnly refuses an existing file, so a second run within the same second gets the name
        // ending in -1.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_fileName = name;
            break;
        }
        // A name already taken leads to the next number; another cause, such as a folder without
        // write permission, would fail each time and is returned at once.
        if (file->exists())
            continue;
        return IoError{file->fileName(), file->errorString()};
    }
    if (m_fileName.isEmpty())
        return IoError{folder, u"no free log file name"_s};
    m_file = std::move(file);
    return writeSystemTextFileAtomically(EngineContract::logPointerFileName(), m_fileName);
}

QString CrawlLog::filePath() const
{
    return m_file ? m_file->fileName() : QString();
}

void CrawlLog::line(const QString& text)
{
    write(QTime::currentTime().toString(u"HH:mm:ss"_s) + u"  " + logSafeText(text));
}

void CrawlLog::summary(const QString& sentence)
{
    write(QTime::currentTime().toString(u"HH:mm:ss"_s) + u"  " + sentence);
}

void CrawlLog::write(const QString& text)
{
    if (m_echo) {
        const QByteArray bytes = text.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fputc('\n', stdout);
        // Flushed per line, so a program reading the output through a pipe gets it without delay.
        std::fflush(stdout);
    }
    if (!m_file || m_failure)
        return;
    m_failure = writeFully(*m_file, encodeSystemText(text + u"\r\n"), true);
}
