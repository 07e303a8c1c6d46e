// The log viewer on big logs. For each size and kind of log, prints:
//   search      one plain pass over the text (QStringView::indexOf of a text that is not there): the floor
//   read        the pointer file and the log read from disk and decoded from the system code page
//   summary     the time-taken summary
//   window      the log viewer made, shown and painted: all of the above, the content box and the status line
//   reader      on that window, what a screen reader asks first: the box's length, the line at the caret,
//               a word and a line in the middle, the last line, and the status line's caption
//   box         the decoded text put into the viewer's content box, shown and painted
//   plain edit  the same into a QPlainTextEdit, shown and painted: the box the viewer does not use
// and, once, the regular-expression engine on the summary pattern for small logs, and a QLabel
// holding a whole log as its caption, to show why neither is used.
//
// Usage: bench_logsummary [sizes in MB, default 1 10 50 100]. Runs offscreen unless QT_QPA_PLATFORM is set.

#include "platform/EcmaRegex.h"
#include "run/LogSummary.h"
#include "ui/LargeTextEdit.h"
#include "ui/LogViewer.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Beyond this size a QPlainTextEdit holding one line takes minutes; it is not measured.
constexpr qsizetype PlainEditOneLineLimitMb = 10;

QByteArray repeatToSize(const QByteArray& unit, qsizetype size, const QByteArray& tail)
{
    QByteArray out;
    out.reserve(size + unit.size() + tail.size());
    while (out.size() + tail.size() < size)
        out += unit;
    return out + tail;
}

// Lines as a crawl writes them, the summary sentence near the end.
QByteArray typicalLog(qsizetype size)
{
    return repeatToSize("2026-04-13 12:00:00 Fetched http://shop.example/catalogue/item?id=12345 status 200 "
                        "(text/html) 3456 bytes\r\n",
                        size, "Crawl of project shop 17 minutes 3 seconds.\r\nDone\r\n");
}

// A sentence opening on every line, but a tab after the name, so nothing fits and the status line
// holds the whole log. Full stops abound, so a regular-expression engine cannot rule out a match
// early and retries from every position.
QByteArray noFittingSentence(qsizetype size)
{
    return repeatToSize("Crawl of project shop\tfetched http://shop.example/item?id=12345 status 200.\r\n", size,
                        "end\r\n");
}

// Every line a fitting sentence: the scan takes each in turn, the last one wins.
QByteArray sentenceOnEveryLine(qsizetype size)
{
    return repeatToSize("Crawl of project shop 17 minutes 3 seconds.\r\n", size, "end\r\n");
}

// The layout's worst case: no line break at all.
QByteArray oneLine(qsizetype size)
{
    return repeatToSize("word word word word word word word word ", size, "Crawl of project shop 3 s. end");
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

struct WindowTimes
{
    double firstPaint;
    double reader;
};

WindowTimes timeWindow(const QString& workFolder)
{
    QElapsedTimer timer;
    timer.start();
    LogViewer window(workFolder);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    const double firstPaint = msSince(timer);

    timer.restart();
    QAccessibleTextInterface* box =
        QAccessible::queryAccessibleInterface(window.findChild<LargeTextEdit*>(u"txtLogFileContent"_s))
            ->textInterface();
    const int length = box->characterCount();
    int start = 0;
    int end = 0;
    qsizetype read = box->textAtOffset(box->cursorPosition(), QAccessible::LineBoundary, &start, &end).size();
    read += box->textAtOffset(length / 2, QAccessible::WordBoundary, &start, &end).size();
    read += box->textAtOffset(length / 2, QAccessible::LineBoundary, &start, &end).size();
    read += box->textAtOffset(length, QAccessible::LineBoundary, &start, &end).size();
    read += QAccessible::queryAccessibleInterface(window.findChild<QLabel*>(u"lblLogFileStatus"_s))
                ->text(QAccessible::Name)
                .size();
    const double reader = msSince(timer);
    return {firstPaint, read > 0 ? reader : -1};
}

template <typename Box> double timeBox(const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    Box edit;
    edit.resize(LogViewer::ClientSize);
    edit.setPlainText(text);
    edit.show();
    QCoreApplication::processEvents();
    edit.repaint();
    return msSince(timer);
}

// Many openings whose times all run on to the one full stop, the log's last character: nothing
// fits, and a backtracking engine walks from each opening to the end.
QByteArray fullStopOnlyAtTheEnd(qsizetype size)
{
    return repeatToSize("Crawl of project shop fetched http://shop/item?id=12345 status 200\r\n", size, ".");
}

void regexReference()
{
    const QString pattern = u"[\\s|\\w|\\W|\\S]+Crawl of project [^\\s]+ ([^\\.]+)\\.[\\s|\\w|\\W|\\S]+"_s;
    const struct
    {
        const char* name;
        QByteArray (*make)(qsizetype);
    } kinds[] = {{"no fitting sentence", noFittingSentence}, {"full stop only at the end", fullStopOnlyAtTheEnd}};
    std::printf("\nthe summary pattern on the regular-expression engine (PCRE2, JIT) beside the scan:\n");
    for (const auto& kind : kinds) {
        for (const qsizetype kb : {4, 16, 64, 256, 1024}) {
            const QString log = QString::fromLatin1(kind.make(kb * 1024));
            QElapsedTimer timer;
            timer.start();
            const RegexReplaceResult result = regexReplace(log, u"$1"_s, pattern, true, true);
            const double regexMs = msSince(timer);
            timer.restart();
            const QString scanned = summaryTimeTaken(log);
            const double scanMs = msSince(timer);
            std::printf("  %-26s %5lld KB   regex %9.2f ms%-24s scan %7.3f ms\n", kind.name, static_cast<long long>(kb),
                        regexMs,
                        result.ok() ? (result.text == scanned ? "" : " (differs!)") : " (gave up at its limit)",
                        scanMs);
        }
    }
}

void longCaptionLabel()
{
    // As the viewer would hold it: in a layout, which asks the label for its size.
    const QString caption = QString::fromLatin1(noFittingSentence(1024 * 1024));
    QElapsedTimer timer;
    timer.start();
    QWidget window;
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    (new QVBoxLayout(&window))->addWidget(label);
    window.resize(500, 60);
    label->setText(caption);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    std::printf("\na QLabel in a layout with a 1 MB caption, shown and painted: %.0f ms\n", msSince(timer));
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<qsizetype> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QByteArray(argv[i]).toLongLong());
    if (sizes.isEmpty())
        sizes = {1, 10, 50, 100};

    QTemporaryDir folder;
    if (!folder.isValid() || !QDir(folder.path()).mkdir(u"Logs"_s))
        return 1;
    {
        QFile pointer(folder.filePath(u"KSW.act"_s));
        if (!pointer.open(QIODevice::WriteOnly))
            return 1;
        pointer.write("bench.log");
    }

    const struct
    {
        const char* name;
        QByteArray (*make)(qsizetype);
        qsizetype plainEditLimitMb;
    } kinds[] = {
        {"typical lines", typicalLog, 1024},
        {"no fitting sentence", noFittingSentence, 1024},
        {"sentence every line", sentenceOnEveryLine, 1024},
        {"one line", oneLine, PlainEditOneLineLimitMb},
    };

    std::printf("%-20s %5s %10s %8s %10s %10s %9s %8s %13s\n", "log", "MB", "search ms", "read ms", "summary ms",
                "window ms", "reader ms", "box ms", "plain edit ms");
    for (const auto& kind : kinds) {
        for (const qsizetype mb : sizes) {
            const QByteArray bytes = kind.make(mb * 1024 * 1024);
            {
                QFile log(folder.filePath(u"Logs/bench.log"_s));
                if (!log.open(QIODevice::WriteOnly) || log.write(bytes) != bytes.size())
                    return 1;
            }
            const QString text = QString::fromLatin1(bytes);

            QElapsedTimer timer;
            timer.start();
            const qsizetype found = QStringView(text).indexOf(u"a text that is not in the log");
            const double searchMs = msSince(timer);
            timer.restart();
            const QString read = readLatestLog(folder.path());
            const double readMs = msSince(timer);
            timer.restart();
            const QString summary = summaryTimeTaken(text);
            const double summaryMs = msSince(timer);
            const WindowTimes window = timeWindow(folder.path());
            const double boxMs = timeBox<LargeTextEdit>(text);
            char plainEditMs[32] = "not run";
            if (mb <= kind.plainEditLimitMb)
                std::snprintf(plainEditMs, sizeof plainEditMs, "%.0f", timeBox<QPlainTextEdit>(text));
            const bool sane = found < 0 && !summary.isEmpty() && read == text && window.reader >= 0;
            std::printf("%-20s %5lld %10.1f %8.0f %10.1f %10.0f %9.2f %8.0f %13s%s\n", kind.name,
                        static_cast<long long>(mb), searchMs, readMs, summaryMs, window.firstPaint, window.reader,
                        boxMs, plainEditMs, sane ? "" : " (?)");
        }
    }
    regexReference();
    longCaptionLabel();
    return 0;
}
