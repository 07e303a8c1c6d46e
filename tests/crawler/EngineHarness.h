#pragma once

#include "settings/ProjectSettings.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// An application folder for one engine test: a project file written by the job manager's own writer,
// the engine started in the folder as the job manager starts it, and readers for what it leaves.
class EngineHarness
{
public:
    EngineHarness();

    // The application folder: a folder of its own inside a temporary folder, so that what lies just
    // outside it ("../x") belongs to the test as well.
    QString folder() const { return m_outer.filePath(QStringLiteral("app")); }
    QString path(const QString& relative) const { return folder() + u'/' + relative; }
    ProjectSettings settings;
    // Run in the engine's process between fork and exec, for limits a test puts on the engine.
    std::function<void()> childSetUp;
    // A program and its first arguments that start the engine (its path and arguments follow), when
    // the engine is not to be started directly.
    QStringList launcher;

    // Writes <ProjectName>.ini; each replacement turns the first text into the second in the file.
    void writeProject(const QList<QPair<QString, QString>>& replacements = {});

    struct Result
    {
        int exitCode = -1;
        bool crashed = false;
        QByteArray errors; // standard error
    };
    // Starts the engine on the project with the test's fast limits and extraArguments; the event loop
    // runs (so a server in the test answers) until the engine ends or timeoutMs pass.
    std::unique_ptr<QProcess> start(const QStringList& extraArguments = {});
    static Result waitFor(QProcess& engine, int timeoutMs = 60'000);
    Result run(const QStringList& extraArguments = {}, int timeoutMs = 60'000);

    bool lockExists() const;
    QString logPointer() const; // KSW.act as written
    QString logText() const;    // the log it names, or empty
    QString report(const QString& name) const;
    // links.csv as rows of fields, without its header.
    QList<QStringList> linkRows() const;
    // The link list's row for target, or empty.
    QStringList linkRow(const QString& target) const;

private:
    QTemporaryDir m_outer;
};

// The time the job manager's log summary reads from log, or a null string when it reads none.
QString summaryTimeOf(const QString& log);
