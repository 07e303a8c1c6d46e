/*
 * Runs LogViewer on a temporary folder laid out as it expects: a KSW.act file holding the name of
 * a log, and that log under Logs. Each test writes its files first and then constructs the window,
 * because the constructor already loads the log; the tests then find the child widgets by object
 * name and read them directly or through accessibility. init() and cleanup() give each test and
 * data row a folder of its own. Windows that delete themselves are watched through a QPointer,
 * after processDeferredDeletes() has run the pending deletion.
 */
#include "ui/LargeTextEdit.h"
#include "ui/LogViewer.h"

#include <QAccessible>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// The folder must exist already, since opening a file creates no directories. A failed check
// leaves only this helper; the calling test goes on with the failure recorded.
void writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every file under folder with its bytes.
std::map<QString, QByteArray> folderContents(const QString& folder)
{
    // Keys are full paths, and hidden files are included so that a stray one shows up in a
    // comparison. A file that cannot be opened is left out.
    std::map<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            contents[file.fileName()] = file.readAll();
    }
    return contents;
}

// A window deleted with deleteLater() lives on until the event loop handles the request. Sending
// these events by hand makes the deletion happen now, so that a QPointer can be checked at once.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A log of about 50 MB: numbered lines of one length, then the summary sentence as the last line.
constexpr int HugeLogLines = 900'000;
// It has no line break behind it, so the log's last line is this text and not an empty one.
const QByteArray HugeLogLastLine = "Crawl of project shop 2 hours 5 minutes. Done";

QByteArray hugeLogLine(int index)
{
    const QByteArray number = QByteArray::number(index).rightJustified(7, '0');
    return number + " fetched http://shop.example/item?id=" + number + " 200";
}

const QByteArray& hugeLog()
{
    // Built on the first call and then shared by all data rows, since joining 900,000 lines for
    // each would be slow. Reserving the full 51,300,045 bytes avoids copying while it grows.
    static const QByteArray log = [] {
        QByteArray bytes;
        bytes.reserve(qsizetype(HugeLogLines) * (hugeLogLine(0).size() + 2) + HugeLogLastLine.size());
        for (int i = 0; i < HugeLogLines; ++i)
            bytes += hugeLogLine(i) + "\r\n";
        bytes += HugeLogLastLine;
        return bytes;
    }();
    return log;
}

} // namespace

class TestLogViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void showsTheLogThePointerNames_data();
    void showsTheLogThePointerNames();
    void isAFixedModelessWindow();
    void readsAHugeLogLineByLine_data();
    void readsAHugeLogLineByLine();
    void editsButNeverSaves();
    void closesAndDeletesItself_data();
    void closesAndDeletesItself();

private:
    // Deletes the folder and its files when reset.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestLogViewer::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkdir(u"Logs"_s));
}

void TestLogViewer::cleanup()
{
    m_folder.reset();
}

void TestLogViewer::showsTheLogThePointerNames_data()
{
    QTest::addColumn<QByteArray>("pointer"); // a null array: no pointer file
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("status");

    const QByteArray completed = "Starting crawl\r\nCrawl of project shop finished in 95 seconds.\r\nDone\r\n";
    // The time taken is the part of the sentence between the project's name and the full stop.
    QTest::newRow("completed") << QByteArray("shop.log") << completed << QString::fromLatin1(completed)
                               << u"Time Taken: finished in 95 seconds       Web Crawling Completed?: Yes"_s;
    QTest::newRow("not completed") << QByteArray("shop.log") << QByteArray("Starting crawl\r\n")
                                   << u"Starting crawl\r\n"_s
                                   << u"Time Taken: Unknown       Web Crawling Completed?: No"_s;
    // Qt reads an ampersand in many captions as the mark of a shortcut letter. Here it must
    // survive both in the label's text and in its accessible name.
    QTest::newRow("ampersand in the time taken")
        << QByteArray("shop.log") << QByteArray("Start\r\nCrawl of project shop 3 s & 20 ms.\r\n")
        << u"Start\r\nCrawl of project shop 3 s & 20 ms.\r\n"_s
        << u"Time Taken: 3 s & 20 ms       Web Crawling Completed?: Yes"_s;
    // The sentence is the whole log, with nothing before or after it. The caption then carries it
    // entire instead of a time, and the crawl still counts as completed.
    QTest::newRow("no fitting sentence")
        << QByteArray("shop.log") << QByteArray("Crawl of project shop 5 s.") << u"Crawl of project shop 5 s."_s
        << u"Time Taken: Crawl of project shop 5 s.       Web Crawling Completed?: Yes"_s;
    // The log itself is written in this case too, so the failure comes from the absent pointer
    // alone. An empty log gives the same message and caption.
    QTest::newRow("no pointer file") << QByteArray() << completed << u"<unable to read contents of log file>"_s
                                     << u"Label1"_s;
    QTest::newRow("empty log") << QByteArray("shop.log") << QByteArray("") << u"<unable to read contents of log file>"_s
                               << u"Label1"_s;
}

void TestLogViewer::showsTheLogThePointerNames()
{
    QFETCH(QByteArray, pointer);
    QFETCH(QByteArray, log);

    writeFile(m_folder->path(), u"Logs/shop.log"_s, log);
    // Tests for null and not for empty, so that a row could also ask for a pointer file without
    // content.
    if (!pointer.isNull())
        writeFile(m_folder->path(), u"KSW.act"_s, pointer);
    LogViewer window(m_folder->path());
    // The object names are the only link to the window's children, so renaming one there breaks
    // these lookups.
    auto* content = window.findChild<LargeTextEdit*>(u"txtLogFileContent"_s);
    auto* status = window.findChild<QLabel*>(u"lblLogFileStatus"_s);
    QTEST(content->toPlainText(), "content");
    QTEST(status->text(), "status");

    // A screen reader reads the same: the box's text, and the whole caption as the status line's name.
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(content)->textInterface();
    QTEST(text->text(0, text->characterCount()), "content");
    QTEST(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name), "status");
}

void TestLogViewer::readsAHugeLogLineByLine_data()
{
    QTest::addColumn<int>("line"); // its index, or -1 for the last line
    QTest::newRow("first line") << 0;
    QTest::newRow("a line in the middle") << HugeLogLines / 2 + 7;
    QTest::newRow("last line") << -1;
}

void TestLogViewer::readsAHugeLogLineByLine()
{
    // All of the log is ASCII, so one byte is one character and byte counts serve as text offsets
    // below.
    QFETCH(int, line);
    writeFile(m_folder->path(), u"Logs/huge.log"_s, hugeLog());
    writeFile(m_folder->path(), u"KSW.act"_s, "huge.log");
    LogViewer window(m_folder->path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QAccessibleTextInterface* text =
        QAccessible::queryAccessibleInterface(window.findChild<LargeTextEdit*>(u"txtLogFileContent"_s))
            ->textInterface();
    QCOMPARE(text->characterCount(), hugeLog().size());
    // 55 characters and the CR LF make 57. Index 450007 therefore starts at 25,650,399 and is
    // asked for 3 characters further in; the last line starts at 900,000 * 57 = 51,300,000.
    const int lineLength = int(hugeLogLine(0).size()) + 2;
    const int offset = line < 0 ? text->characterCount() : line * lineLength + 3;
    int start = -1;
    int end = -1;
    // LineBoundary means a line as shown, so a sample line has to fit the window's width. A longer
    // one would wrap and be read in pieces.
    const QString read = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(read, QString::fromLatin1(line < 0 ? HugeLogLastLine : hugeLogLine(line)));
    QCOMPARE(start, line < 0 ? HugeLogLines * lineLength : line * lineLength);
    QCOMPARE(QAccessible::queryAccessibleInterface(window.findChild<QLabel*>(u"lblLogFileStatus"_s))
                 ->text(QAccessible::Name),
             u"Time Taken: 2 hours 5 minutes       Web Crawling Completed?: Yes"_s);
}

void TestLogViewer::isAFixedModelessWindow()
{
    LogViewer window(m_folder->path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), u"View Log File"_s);
    QCOMPARE(window.size(), QSize(693, 485));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(window.isWindow());
    QCOMPARE(window.windowModality(), Qt::NonModal);
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);

    QCOMPARE(window.findChild<QGroupBox*>(u"Frame1"_s)->title(), u"Log File Contents"_s);
    QCOMPARE(window.findChild<QGroupBox*>(u"Frame2"_s)->title(), u"Log File Status"_s);
    QCOMPARE(window.findChild<QPushButton*>(u"btnClose"_s)->text(), u"Close"_s);
    auto* content = window.findChild<LargeTextEdit*>(u"txtLogFileContent"_s);
    // The folder holds no log here, so the vertical bar is visible even beside a single short
    // message.
    QVERIFY(content->verticalScrollBar()->isVisible());
    QVERIFY(!content->horizontalScrollBar()->isVisible());
    // The status strip holds the label across about three quarters of its width.
    auto* status = window.findChild<QLabel*>(u"lblLogFileStatus"_s);
    // Converted to double because a division of two int widths would give 0. The range leaves room
    // for differences between styles and fonts.
    const double share = double(status->width()) / window.findChild<QGroupBox*>(u"Frame2"_s)->width();
    QVERIFY2(share > 0.6 && share < 0.8, qPrintable(QString::number(share)));
}

void TestLogViewer::editsButNeverSaves()
{
    writeFile(m_folder->path(), u"Logs/shop.log"_s, "Crawl of project shop 5 s.\r\n");
    writeFile(m_folder->path(), u"KSW.act"_s, "shop.log");
    // Taken before the window exists, so that a write while opening would count as well as one
    // while editing or closing.
    const auto before = folderContents(m_folder->path());

    QPointer<LogViewer> window = new LogViewer(m_folder->path());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* content = window->findChild<LargeTextEdit*>(u"txtLogFileContent"_s);
    content->setFocus();
    // The log ends in CR LF, so the end of the text is an empty line and the note stands on a line
    // of its own.
    QTest::keyClick(content, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(content, u"my note"_s);
    QCOMPARE(content->toPlainText(), u"Crawl of project shop 5 s.\r\nmy note"_s);

    QTest::mouseClick(window->findChild<QPushButton*>(u"btnClose"_s), Qt::LeftButton);
    // The window has to be gone before the folder is compared, so that anything written during its
    // destruction would be noticed too.
    processDeferredDeletes();
    QVERIFY(window.isNull());
    QVERIFY(folderContents(m_folder->path()) == before);
}

void TestLogViewer::closesAndDeletesItself_data()
{
    QTest::addColumn<bool>("closeButton");
    QTest::newRow("Close") << true;
    QTest::newRow("close box") << false;
}

void TestLogViewer::closesAndDeletesItself()
{
    QFETCH(bool, closeButton);
    // Created with new and never deleted here, because the window deletes itself on closing. The
    // QPointer turns null when that happens.
    QPointer<LogViewer> window = new LogViewer(m_folder->path());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Enter and Escape are no closing keys here.
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Return);
    // Without this, a window that had wrongly closed on Escape or Enter would still exist here,
    // and the check below would pass.
    processDeferredDeletes();
    QVERIFY(!window.isNull());

    if (closeButton)
        QTest::mouseClick(window->findChild<QPushButton*>(u"btnClose"_s), Qt::LeftButton);
    else
        window->close();
    processDeferredDeletes();
    QVERIFY(window.isNull());
}

QTEST_MAIN(TestLogViewer)
#include "tst_logviewer.moc"
