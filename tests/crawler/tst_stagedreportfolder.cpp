// The report folder's reports put in place together: what a run leaves when it is cut short before
// the ready mark is undone, what it leaves after the mark is finished, and links met on the way are
// moved or removed as links.
#include "report/StagedReportFolder.h"

#include "platform/FileTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestStagedReportFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void commitPutsEverythingInPlace();
    void runCutShortBeforeTheMarkIsUndone();
    void runCutShortDuringTheMovesIsFinished();
    void linksAreMovedAsLinks();

private:
    QString folder() const { return m_dir->filePath(u"Reports/p"_s); }
    QString report(const QString& name) const { return m_dir->filePath(u"Reports/p/"_s + name); }
    QString outside(const QString& name) const { return m_dir->filePath(u"outside/"_s + name); }
    // The last run's reports: a main page, a copies folder and a compiled help file.
    void writeLastRun();

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

bool succeeded(const IoStatus& status)
{
    if (status)
        qWarning("%s", qPrintable(status->describe()));
    return !status;
}

// The report folder's entries, hidden ones too.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

void TestStagedReportFolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestStagedReportFolder::writeLastRun()
{
    writeFile(report(u"default.htm"_s), "old main");
    writeFile(report(u"site/old-1.htm"_s), "old copy");
    writeFile(report(u"p.chm"_s), "old help");
}

void TestStagedReportFolder::commitPutsEverythingInPlace()
{
    writeLastRun();
    StagedReportFolder staged(folder());
    QVERIFY(succeeded(staged.begin()));
    const QString staging = staged.stagingFolder();
    writeFile(staging + u"/default.htm", "new main");
    writeFile(staging + u"/site/new-1.htm", "new copy");
    QCOMPARE(contentOf(report(u"default.htm"_s)), QByteArray("old main")); // nothing shows before the commit
    staged.removeOnCommit(u"p.chm"_s); // not built again: the old one would pass for new

    QVERIFY(succeeded(staged.commit(false)));
    QCOMPARE(entriesOf(folder()), (QStringList{u"default.htm"_s, u"site"_s}));
    QCOMPARE(contentOf(report(u"default.htm"_s)), QByteArray("new main"));
    QCOMPARE(entriesOf(report(u"site"_s)), QStringList{u"new-1.htm"_s});
}

void TestStagedReportFolder::runCutShortBeforeTheMarkIsUndone()
{
    writeLastRun();
    {
        StagedReportFolder staged(folder());
        QVERIFY(succeeded(staged.begin()));
        writeFile(staged.stagingFolder() + u"/default.htm", "half");
        writeFile(staged.stagingFolder() + u"/site/new-1.htm", "half");
    } // cut short: no commit
    const IoResult<QString> recovered = StagedReportFolder::recover(folder());
    QVERIFY(recovered.ok());
    QVERIFY(recovered.value().contains(u"removed"_s));
    QCOMPARE(entriesOf(folder()), (QStringList{u"default.htm"_s, u"p.chm"_s, u"site"_s}));
    QCOMPARE(contentOf(report(u"default.htm"_s)), QByteArray("old main"));
    QCOMPARE(entriesOf(report(u"site"_s)), QStringList{u"old-1.htm"_s});

    const IoResult<QString> again = StagedReportFolder::recover(folder());
    QVERIFY(again.ok());
    QCOMPARE(again.value(), QString()); // nothing left to do
}

void TestStagedReportFolder::runCutShortDuringTheMovesIsFinished()
{
    // As a run killed after the ready mark leaves it: the main page moved already, the old copies
    // moved aside, the new copies still staged.
    writeLastRun();
    writeFile(report(u".ksw-staging/.ready"_s), "p.chm\n");
    writeFile(report(u".ksw-staging/site/new-1.htm"_s), "new copy");
    writeFile(report(u"default.htm"_s), "new main");
    QVERIFY(QDir().mkpath(report(u".ksw-replaced"_s)));
    QVERIFY(QDir().rename(report(u"site"_s), report(u".ksw-replaced/site"_s)));

    const IoResult<QString> recovered = StagedReportFolder::recover(folder());
    QVERIFY(recovered.ok());
    QVERIFY(recovered.value().contains(u"put in place"_s));
    QCOMPARE(entriesOf(folder()), (QStringList{u"default.htm"_s, u"site"_s}));
    QCOMPARE(entriesOf(report(u"site"_s)), QStringList{u"new-1.htm"_s});
    QCOMPARE(contentOf(report(u"default.htm"_s)), QByteArray("new main"));
}

void TestStagedReportFolder::linksAreMovedAsLinks()
{
    // The copies folder and the staging folder are links to folders elsewhere: their files stay.
    writeFile(outside(u"mine/keep.txt"_s), "keep");
    writeFile(outside(u"planted/keep.txt"_s), "keep");
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(QFile::link(outside(u"mine"_s), report(u"site"_s)));
    QVERIFY(QFile::link(outside(u"planted"_s), report(u".ksw-staging"_s)));

    StagedReportFolder staged(folder());
    QVERIFY(succeeded(staged.begin()));
    QVERIFY(!isSymbolicLink(staged.stagingFolder()));
    writeFile(staged.stagingFolder() + u"/site/new-1.htm", "new copy");
    QVERIFY(succeeded(staged.commit(false)));

    QVERIFY(!isSymbolicLink(report(u"site"_s)));
    QCOMPARE(entriesOf(report(u"site"_s)), QStringList{u"new-1.htm"_s});
    QCOMPARE(contentOf(outside(u"mine/keep.txt"_s)), QByteArray("keep"));
    QCOMPARE(contentOf(outside(u"planted/keep.txt"_s)), QByteArray("keep"));
}

QTEST_GUILESS_MAIN(TestStagedReportFolder)
#include "tst_stagedreportfolder.moc"
