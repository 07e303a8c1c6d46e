#include "ProcessTreeMemory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>

#include <unistd.h>

namespace {

struct ProcessEntry
{
    qint64 parent = 0;
    qint64 residentPages = 0;
};

// From /proc/<pid>/stat: the parent (4th field) and the resident set in pages (24th). The name (2nd)
// is in parentheses and may hold anything, so fields are counted from its closing one.
bool readStat(const QString& pid, ProcessEntry& entry)
{
    QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.read(4096);
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    // fields[0] is the state (3rd field), so the nth field is fields[n - 3].
    if (fields.size() < 22)
        return false;
    entry.parent = fields[1].toLongLong();
    entry.residentPages = fields[21].toLongLong();
    return true;
}

// The process's proportional share of the memory it holds in RAM (shared pages divided among the
// processes that share them, so that a tree's sum counts each once); its resident set when the system
// does not say.
qint64 memoryOf(qint64 pid, const ProcessEntry& entry)
{
    QFile file(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/smaps_rollup"));
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.read(8192).split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("Pss:"))
                return line.mid(4).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return entry.residentPages * ::sysconf(_SC_PAGESIZE);
}

} // namespace

qint64 processTreeMemory(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QHash<qint64, ProcessEntry> processes;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool number = false;
        const qint64 id = name.toLongLong(&number);
        ProcessEntry entry;
        if (number && readStat(name, entry))
            processes.insert(id, entry);
    }
    QHash<qint64, QList<qint64>> children;
    for (auto it = processes.cbegin(); it != processes.cend(); ++it)
        children[it->parent].append(it.key());
    qint64 bytes = 0;
    QList<qint64> toVisit{pid};
    while (!toVisit.isEmpty()) {
        const qint64 id = toVisit.takeLast();
        const auto found = processes.constFind(id);
        if (found == processes.cend())
            continue;
        bytes += memoryOf(id, *found);
        toVisit.append(children.value(id));
    }
    return bytes;
}
