/*
 * These tests check how the monitor tells from the lock file whether an engine is still running.
 * Most call tick() directly after arm(), so no test has to wait for the timer, and only the last
 * one lets the timer do the work. A held lock file keeps the monitor polling; a missing or
 * abandoned one ends the run with a single engineFinished signal.
 */
#include "run/RunMonitor.h"

#include "platform/EngineLock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRunMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void startsIdle();
    void pollsWhileAnEngineHoldsTheLockFile();
    void lockFileGoneEndsTheRun();
    void abandonedLockFileEndsTheRun();
    void folderNamedLikeTheLockFileCountsAsAbsent();
    void stopKeepsTheInterval();
    void timerDrivesTheTicks();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_lock;
};

void TestRunMonitor::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // This is only a path; no lock file exists until a test makes one.
    m_lock = m_dir->filePath(u"KSW.lok"_s);
}

void TestRunMonitor::startsIdle()
{
    RunMonitor monitor(m_lock);
    QVERIFY(!monitor.isActive());
    // The interval is 0 until the first arm() sets it to 12000.
    QCOMPARE(monitor.interval(), 0);
    monitor.arm();
    QVERIFY(monitor.isActive());
    QCOMPARE(monitor.interval(), 12000);
}

void TestRunMonitor::pollsWhileAnEngineHoldsTheLockFile()
{
    RunMonitor monitor(m_lock);
    QSignalSpy finished(&monitor, &RunMonitor::engineFinished);
    EngineLock engine;
    // The lock is held by this same process, and the monitor must still see it as held.
    QVERIFY(!engine.acquire(m_lock));

    monitor.arm();
    monitor.tick();
    QVERIFY(monitor.isActive());
    // Finding the engine at work shortens the interval from 12000 to 60, and later ticks leave it
    // there.
    QCOMPARE(monitor.interval(), 60);
    monitor.tick();
    QCOMPARE(monitor.interval(), 60);
    QCOMPARE(finished.count(), 0);
    QVERIFY(QFile::exists(m_lock)); // a held lock file is never touched

    engine.release();
    monitor.tick();
    QCOMPARE(finished.count(), 1);
    // A lock file left lying after release() would count as abandoned, so this also shows that a
    // proper release leaves none.
    QVERIFY(!monitor.lastRunAbandoned());
}

void TestRunMonitor::abandonedLockFileEndsTheRun()
{
    // The file of an engine that died: there, but held by no one. It is removed, and the run ends
    // as abandoned; a later run that ends by the book is not.
    QFile lock(m_lock);
    // Opening and closing creates the file without anyone holding a lock on it.
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    RunMonitor monitor(m_lock);
    QSignalSpy finished(&monitor, &RunMonitor::engineFinished);
    monitor.arm();
    monitor.tick();
    QCOMPARE(finished.count(), 1);
    QVERIFY(monitor.lastRunAbandoned());
    QVERIFY(!QFile::exists(m_lock));
    QVERIFY(!monitor.isActive());
    QCOMPARE(monitor.interval(), 12000);

    // The first run's end removed the file, so this tick finds none and the abandoned mark must be
    // cleared.
    monitor.arm();
    monitor.tick();
    QCOMPARE(finished.count(), 2);
    QVERIFY(!monitor.lastRunAbandoned());
}

void TestRunMonitor::lockFileGoneEndsTheRun()
{
    RunMonitor monitor(m_lock);
    QSignalSpy finished(&monitor, &RunMonitor::engineFinished);
    monitor.arm();
    monitor.tick(); // no lock file at the first look: the engine counts as finished
    QCOMPARE(finished.count(), 1);
    QVERIFY(!monitor.isActive());
    QCOMPARE(monitor.interval(), 12000);
}

void TestRunMonitor::folderNamedLikeTheLockFileCountsAsAbsent()
{
    // Something does exist at the path, but a folder is no lock file, so the run ends as if
    // nothing were there.
    QVERIFY(QDir().mkdir(m_lock));
    RunMonitor monitor(m_lock);
    QSignalSpy finished(&monitor, &RunMonitor::engineFinished);
    monitor.arm();
    monitor.tick();
    QCOMPARE(finished.count(), 1);
}

void TestRunMonitor::stopKeepsTheInterval()
{
    EngineLock engine;
    QVERIFY(!engine.acquire(m_lock));
    RunMonitor monitor(m_lock);
    monitor.arm();
    monitor.tick();
    monitor.stop();
    QVERIFY(!monitor.isActive());
    // A run that ends puts the interval back to 12000; stop() only halts the polling.
    QCOMPARE(monitor.interval(), 60);
}

void TestRunMonitor::timerDrivesTheTicks()
{
    RunMonitor monitor(m_lock);
    QSignalSpy finished(&monitor, &RunMonitor::engineFinished);
    monitor.arm();
    auto* timer = monitor.findChild<QTimer*>(u"TimerKSW"_s);
    QVERIFY(timer);
    // With the armed 12000 ms the signal would come too late for QTRY_COMPARE, which waits five
    // seconds by default. There is no lock file, so the first timeout ends the run.
    timer->setInterval(1);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!timer->isActive());
}

QTEST_GUILESS_MAIN(TestRunMonitor)
#include "tst_runmonitor.moc"
