// Loads project files that no program would write: very large, one huge line, binary bytes, many
// distinct user agents. Prints the load time and throughput for two sizes of each, so that the
// growth with size can be read off (linear: ten times the size, about ten times the time).
//
// Usage: bench_projectfile [largest size in MB, default 100]

#include "settings/ProjectFileReader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The reserve covers the overshoot of the last copy, so the buffer does not grow while it fills.
// The cut makes the size exact and may end inside a line: for 1 MB, oneHugeLfLine's 55-byte unit
// is appended 19,066 times, and only the first byte of the last copy stays.
QByteArray repeatToSize(const QByteArray& unit, qsizetype size)
{
    QByteArray out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    out.truncate(size);
    return out;
}

QByteArray manySettingLines(qsizetype size)
{
    // The repeats set the same few settings again and again, with a comment line and an indented
    // line among them.
    return repeatToSize("[ProjectName] = shop\r\n[StartURL] = http://shop.example/\r\n[UseURLQueryStrings] = yes\r\n"
                        "[IgnoreURLsString] = \\?(sort|print)=\r\n[UserAgent] = Mozilla/2.01 (Macintosh; U; PPC)\r\n"
                        "#comment\r\n   [HTMLHelpDisplayType] = Books\r\n",
                        size);
}

QByteArray oneHugeLfLine(qsizetype size)
{
    // Bare LFs and no CR LF, which the table in main counts as one line.
    return repeatToSize("[ProjectName] = shop\n[StartURL] = http://shop.example/\n", size);
}

QByteArray blanksThenNoBracket(qsizetype size)
{
    // The only byte that is not a blank is the last one, so a search for the opening bracket
    // crosses the whole file in vain.
    QByteArray out(size, ' ');
    out[size - 1] = 'x';
    return out;
}

QByteArray binaryBytes(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so timings can be compared. The sizes from
    // main are whole megabytes, so size / 4 words fill the buffer to its end.
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(out.data()), size / 4);
    return out;
}

QByteArray distinctUserAgents(qsizetype size)
{
    QByteArray out;
    out.reserve(size + 64);
    // The counter makes each value new. The last line stays whole, so the result may pass the size
    // by less than one line, at most 32 bytes, which the 64 spare bytes cover.
    for (int i = 0; out.size() < size; ++i)
        out += "[UserAgent] = agent " + QByteArray::number(i) + "\r\n";
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype largestMb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    const struct
    {
        const char* name;
        std::function<QByteArray(qsizetype)> make;
    } kinds[] = {
        {"setting lines, CR LF", manySettingLines},       {"one huge line, LF only", oneHugeLfLine},
        {"blanks, then no bracket", blanksThenNoBracket}, {"random binary bytes", binaryBytes},
        {"distinct user agents", distinctUserAgents},
    };

    std::printf("%-26s %8s %10s %10s\n", "file", "MB", "load ms", "MB/s");
    for (const auto& kind : kinds) {
        // The default of 100 gives 10 and 100 MB.
        for (const qsizetype mb : {largestMb / 10, largestMb}) {
            const QString path = dir.filePath(u"bench.ini"_s);
            {
                // The inner block closes the file, which flushes it, before the reader opens the
                // same path.
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly))
                    return 1;
                file.write(kind.make(mb * 1024 * 1024));
            }
            // Fresh defaults for each load, made before the clock starts, so no load works on what
            // an earlier one left.
            ProjectSettings settings = defaultProjectSettings(productIdentity());
            QElapsedTimer timer;
            timer.start();
            const IoStatus status = readProjectFile(path, settings);
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            if (status)
                return 2;
            std::printf("%-26s %8lld %10.1f %10.1f\n", kind.name, static_cast<long long>(mb), ms,
                        static_cast<double>(mb) / (ms / 1000.0));
        }
    }
    return 0;
}
