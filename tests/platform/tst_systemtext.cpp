/*
 * These tests check that system text files are read without tidying and written whole or not at
 * all. Qt Test calls init() before each test function, so the files of one test cannot reach the
 * next. A read gives a result with either a value or an error, while a write gives a status that
 * is true on failure, so QVERIFY(!write...) demands success.
 */
#include "platform/SystemText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

class TestSystemText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readsBytesUnchanged();
    void missingFileIsAnErrorAndNotCreated();
    void folderIsAnError();
    void atomicWriteReplacesWholeFile();
    void failedWriteLeavesOldFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSystemText::init()
{
    // Assigning the new folder destroys the old QTemporaryDir, which deletes its folder and
    // contents.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSystemText::readsBytesUnchanged()
{
    const QString path = m_dir->filePath(u"log.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("line one\r\nline two\n\xc3\xa9\xff end");
    file.close();

    const IoResult<QString> text = readSystemTextFile(path);
    QVERIFY(text.ok());
    // Line breaks stay as they are; an undecodable byte becomes U+FFFD and the rest survives.
    QCOMPARE(text.value(), u"line one\r\nline two\n\u00e9\ufffd end"_s);
}

void TestSystemText::missingFileIsAnErrorAndNotCreated()
{
    const QString path = m_dir->filePath(u"KSW.act"_s);
    const IoResult<QString> text = readSystemTextFile(path);
    QVERIFY(!text.ok());
    QCOMPARE(text.error().path, path);
    QVERIFY(!text.error().reason.isEmpty());
    // Opening for reading and writing would create the file, so its absence is checked after the
    // read.
    QVERIFY(!QFile::exists(path));
}

void TestSystemText::folderIsAnError()
{
    const IoResult<QString> text = readSystemTextFile(m_dir->path());
    QVERIFY(!text.ok());
}

void TestSystemText::atomicWriteReplacesWholeFile()
{
    const QString path = m_dir->filePath(u"a.ini"_s);
    // The old content is longer on purpose: overwriting it in place without truncating would leave
    // "new\r\nh longer old content\r\n".
    QVERIFY(!writeSystemTextFileAtomically(path, u"a much longer old content\r\n"_s));
    QVERIFY(!writeSystemTextFileAtomically(path, u"new\r\n"_s));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("new\r\n"));
    // No visible helper file of the write may stay beside the target.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"a.ini"_s});
}

void TestSystemText::failedWriteLeavesOldFile()
{
    // A folder of the target's name, and a file in a folder that does not exist.
    const QString folderPath = m_dir->filePath(u"taken.ini"_s);
    QVERIFY(QDir().mkpath(folderPath));
    const IoStatus intoFolder = writeSystemTextFileAtomically(folderPath, u"x"_s);
    QVERIFY(intoFolder);
    QCOMPARE(intoFolder->path, folderPath);
    QVERIFY(QFileInfo(folderPath).isDir());

    const QString orphan = m_dir->filePath(u"missing/x.ini"_s);
    QVERIFY(writeSystemTextFileAtomically(orphan, u"x"_s));
    QVERIFY(!QFile::exists(orphan));

    // The skip stands after the two cases above, so they still run for the superuser.
    if (::geteuid() == 0)
        QSKIP("file permissions do not bind the superuser");
    const QString path = m_dir->filePath(u"locked.ini"_s);
    QVERIFY(!writeSystemTextFileAtomically(path, u"old"_s));
    // Replacing a file by renaming needs write permission on the folder only, so the write has to
    // refuse a read-only target itself.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    QVERIFY(writeSystemTextFileAtomically(path, u"new"_s));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old"));
}

QTEST_GUILESS_MAIN(TestSystemText)
#include "tst_systemtext.moc"
