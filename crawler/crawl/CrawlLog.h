#pragma once

#include "platform/IoError.h"

#include <QFile>
#include <QString>

#include <memory>

// The crawl's log: a new file in the log folder, written line by line as the crawl goes, in the system
// code page with CR LF line ends. Once the file exists, the log pointer file names it.
//
// Every line but the summary passes through logSafeText(), so nothing taken from a crawled site can
// put the completion phrase into the log or break a line.
class CrawlLog
{
public:
    CrawlLog() = default;
    ~CrawlLog();
    CrawlLog(const CrawlLog&) = delete;
    CrawlLog& operator=(const CrawlLog&) = delete;

    // Creates the folder when missing, a new log file in it named after the project and the time,
    // and the pointer file naming it. Without a log file (disabled, or before open) lines only echo.
    IoStatus open(const QString& folder, const QString& projectName);
    bool isOpen() const { return m_file != nullptr; }
    QString fileName() const { return m_fileName; } // relative to the folder
    QString filePath() const;

    void setEcho(bool echo) { m_echo = echo; }

    // The first write to the log file that failed, if any. From then on lines are only echoed: a log
    // that lost a line cannot be trusted to hold the next.
    const IoStatus& failure() const { return m_failure; }

    // One line, stamped with the time of day.
    void line(const QString& text);
    // The completion sentence, written as given.
    void summary(const QString& sentence);

private:
    void write(const QString& text);

    std::unique_ptr<QFile> m_file;
    QString m_fileName;
    IoStatus m_failure;
    bool m_echo = true;
};

// text with line breaks and other control characters made blanks, and every occurrence of the
// completion phrase, in any case, broken up so that no reader takes it for the summary.
QString logSafeText(const QString& text);

// A file name part from a project name: letters, digits, "-" and "_" only, at most 40 characters.
QString logNameStem(const QString& projectName);
