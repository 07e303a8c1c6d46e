#include "contract/EngineContract.h"
#include "platform/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(AppFolders::Layout)

// Which layout a program folder gets, and where each folder of that layout is. Folders in the table
// are relative to a temporary root that stands for the file system's root.
class TestAppFolders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheMarker_data();
    void followsTheMarker();
    void entersAWorkFolderItCreates();
    void reportsAWorkFolderItCannotCreate();
};

void TestAppFolders::followsTheMarker_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<AppFolders::Layout>("layout");
    QTest::addColumn<QString>("engineFolder");
    QTest::addColumn<QString>("helpFolder");
    QTest::addColumn<QString>("workFolder");

    const auto portable = AppFolders::Layout::Portable;
    const auto installed = AppFolders::Layout::Installed;
    // The build's application folder, and a copy of it carried elsewhere: one folder for everything.
    QTest::newRow("build folder with marker")
        << u"src/build/app"_s << true << portable << u"src/build/app"_s << u"src/build/app"_s << u"src/build/app"_s;
    QTest::newRow("copy with marker in bin")
        << u"usb/bin"_s << true << portable << u"usb/bin"_s << u"usb/bin"_s << u"usb/bin"_s;
    // Installed under a prefix: the engine and the help in the prefix's folders, work in the user's data.
    QTest::newRow("installed in /usr") << u"usr/bin"_s << false << installed << u"usr/libexec/kestrow"_s
                                       << u"usr/share/kestrow"_s << u"home/u/.local/share/Kestrow"_s;
    QTest::newRow("installed in /opt/kestrow")
        << u"opt/kestrow/bin"_s << false << installed << u"opt/kestrow/libexec/kestrow"_s
        << u"opt/kestrow/share/kestrow"_s << u"home/u/.local/share/Kestrow"_s;
    // A build folder whose marker was removed is taken for an installed copy, and finds no engine.
    QTest::newRow("build folder without marker")
        << u"src/build/app"_s << false << installed << u"src/build/libexec/kestrow"_s << u"src/build/share/kestrow"_s
        << u"home/u/.local/share/Kestrow"_s;
}

void TestAppFolders::followsTheMarker()
{
    QFETCH(QString, programFolder);
    QFETCH(bool, marker);
    QFETCH(AppFolders::Layout, layout);
    QFETCH(QString, engineFolder);
    QFETCH(QString, helpFolder);
    QFETCH(QString, workFolder);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString program = root.filePath(programFolder);
    QVERIFY(QDir().mkpath(program));
    if (marker) {
        QFile file(program + u'/' + portableMarkerName());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A marker in the data folder or the prefix must not count: only the program's own folder decides.
    QVERIFY(QDir().mkpath(root.filePath(u"home/u/.local/share/Kestrow"_s)));
    QFile stray(root.filePath(u"home/u/.local/share/Kestrow/"_s) + portableMarkerName());
    QVERIFY(stray.open(QIODevice::WriteOnly));

    const AppFolders folders = appFoldersFor(program + u'/', root.filePath(u"home/u/.local/share/Kestrow"_s));
    QCOMPARE(folders.layout, layout);
    QCOMPARE(folders.engineFolder, root.filePath(engineFolder));
    QCOMPARE(folders.helpFolder, root.filePath(helpFolder));
    QCOMPARE(folders.workFolder, root.filePath(workFolder));
    QCOMPARE(EngineContract::engineExecutablePath(folders.engineFolder), root.filePath(engineFolder) + u"/KSW");
}

void TestAppFolders::entersAWorkFolderItCreates()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString previous = QDir::currentPath();
    const QString work = root.filePath(u"home/u/.local/share/Kestrow"_s);
    const IoStatus status = enterWorkFolder(appFoldersFor(root.filePath(u"usr/bin"_s), work));
    const QString current = QDir::currentPath();
    QDir::setCurrent(previous);
    QVERIFY2(!status, qPrintable(status ? status->describe() : QString()));
    QCOMPARE(current, work);
    QVERIFY(!QFileInfo::exists(root.filePath(u"usr"_s)));
}

void TestAppFolders::reportsAWorkFolderItCannotCreate()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QFile blocker(root.filePath(u"data"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the data folder's parent should be
    const QString previous = QDir::currentPath();
    const IoStatus status =
        enterWorkFolder(appFoldersFor(root.filePath(u"usr/bin"_s), root.filePath(u"data/Kestrow"_s)));
    QCOMPARE(QDir::currentPath(), previous);
    QVERIFY(status);
    QCOMPARE(status->path, root.filePath(u"data/Kestrow"_s));
}

QTEST_GUILESS_MAIN(TestAppFolders)
#include "tst_appfolders.moc"
