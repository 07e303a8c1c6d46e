// Removing and replacing in a folder never follows a link: what a link points at, here a folder and a
// file outside the folder being worked on, stays exactly as it was.
#include "platform/FileTree.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test works in one temporary folder with two halves: it acts on paths in work/, through
// links that point into outside/, and then checks that the files in outside/ still read as they
// did before.
class TestFileTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every test function and again for each data row, so a row that
    // deletes or replaces something in work/ can't affect the next.
    void init();
    void removalLeavesLinkTargets_data();
    void removalLeavesLinkTargets();
    void writesReplaceALinkNotItsTarget_data();
    void writesReplaceALinkNotItsTarget();
    void moveEntryReplacesFilesAndRefusesFolders();

private:
    QString work(const QString& name) const { return m_dir->filePath(u"work/"_s + name); }
    QString outside(const QString& name) const { return m_dir->filePath(u"outside/"_s + name); }
    // Everything under outside/, with each file's content.
    QStringList outsideTree() const;

    // Replaced by init for each run; destroying the old object also deletes its folder from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// A failed QVERIFY here returns from this helper only. The test is marked as failed, but its
// caller carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// True when status holds no failure; a failure is printed.
bool succeeded(const IoStatus& status)
{
    if (status)
        qWarning("%s", qPrintable(status->describe()));
    return !status;
}

// A missing or unreadable file gives the same empty result as an empty one, so callers compare
// with bytes that aren't empty.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestFileTree::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(work(u"site/inner"_s)));
    QVERIFY(QDir().mkpath(outside(u"sub"_s)));
    writeFile(outside(u"keep.txt"_s), "keep");
    writeFile(outside(u"sub/deep.txt"_s), "deep");
}

// Reads by name the two files init wrote. If keep.txt were deleted through a link, its entry would
// change from "keep.txt=keep" to "keep.txt=" and the comparison would fail.
QStringList TestFileTree::outsideTree() const
{
    QStringList tree;
    const QString root = m_dir->filePath(u"outside"_s);
    for (const QString& name : {u"keep.txt"_s, u"sub/deep.txt"_s})
        tree << name + u'=' + QString::fromUtf8(contentOf(root + u'/' + name));
    return tree;
}

void TestFileTree::removalLeavesLinkTargets_data()
{
    QTest::addColumn<QString>("link");    // made in work/, pointing outside
    QTest::addColumn<QString>("target");  // in outside/
    QTest::addColumn<QString>("removed"); // what removeTree is given, in work/
    QTest::newRow("the folder removed is a link") << u"gone"_s << u""_s << u"gone"_s;
    QTest::newRow("a link inside the folder removed") << u"site/inner/up"_s << u""_s << u"site"_s;
    QTest::newRow("a link to a file") << u"site/file"_s << u"keep.txt"_s << u"site"_s;
    // init makes nothing by this name, so the link has no target from the start.
    QTest::newRow("a dangling link") << u"site/none"_s << u"nothing-here"_s << u"site"_s;
}

void TestFileTree::removalLeavesLinkTargets()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, removed);
    const QStringList before = outsideTree();
    QVERIFY(QFile::link(outside(target), work(link)));

    QVERIFY(succeeded(removeTree(work(removed))));
    // QFileInfo::exists follows links and says false for one whose target is gone, so a link left
    // behind needs the second check.
    QVERIFY(!QFileInfo::exists(work(removed)) && !isSymbolicLink(work(removed)));
    QCOMPARE(outsideTree(), before);
    QVERIFY(succeeded(removeTree(work(removed)))); // nothing there is no error
}

void TestFileTree::writesReplaceALinkNotItsTarget_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<QString>("target");
    QTest::newRow("whole, link to a file") << false << u"keep.txt"_s;
    QTest::newRow("whole, link to a folder") << false << u""_s;
    QTest::newRow("chunked, link to a file") << true << u"keep.txt"_s;
}

void TestFileTree::writesReplaceALinkNotItsTarget()
{
    QFETCH(bool, chunked);
    QFETCH(QString, target);
    const QStringList before = outsideTree();
    const QString path = work(u"report.csv"_s);
    QVERIFY(QFile::link(outside(target), path));

    if (chunked) {
        ChunkedSaveFile file(path);
        QVERIFY(succeeded(file.open()));
        file.buffer() = "new";
        QVERIFY(succeeded(file.commit()));
    } else {
        QVERIFY(succeeded(writeWholeFileAtomically(path, "new")));
    }
    // Had the write gone through the link, reading path would still give "new". Only this check
    // and the one on outside/ tell the two cases apart.
    QVERIFY(!isSymbolicLink(path));
    QCOMPARE(contentOf(path), QByteArray("new"));
    QCOMPARE(outsideTree(), before);
}

void TestFileTree::moveEntryReplacesFilesAndRefusesFolders()
{
    writeFile(work(u"new.txt"_s), "new");
    writeFile(work(u"old.txt"_s), "old");
    QVERIFY(succeeded(moveEntry(work(u"new.txt"_s), work(u"old.txt"_s))));
    QCOMPARE(contentOf(work(u"old.txt"_s)), QByteArray("new"));

    QVERIFY(QFile::link(outside(u"keep.txt"_s), work(u"linked.txt"_s)));
    // old.txt holds "new" by now, from the first move. The link has to give way to it, and
    // keep.txt has to keep its own text.
    QVERIFY(succeeded(moveEntry(work(u"old.txt"_s), work(u"linked.txt"_s))));
    QVERIFY(!isSymbolicLink(work(u"linked.txt"_s)));
    QCOMPARE(contentOf(outside(u"keep.txt"_s)), QByteArray("keep"));

    // The source is a plain file by this point, so the refusal is due to the destination being a
    // folder, and the status names that destination.
    const IoStatus refused = moveEntry(work(u"linked.txt"_s), work(u"site"_s));
    QVERIFY(refused);
    QCOMPARE(refused->path, work(u"site"_s));
    QVERIFY(QFileInfo(work(u"site/inner"_s)).isDir());
}

QTEST_GUILESS_MAIN(TestFileTree)
#include "tst_filetree.moc"
