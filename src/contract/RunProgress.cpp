/*
 * Writes a run's progress as a short text and reads it back. progressText puts out the header, the
 * number fields in table order, the state and the reason; parseProgress takes the same tables, so
 * a field added to NumberFields is both written and, from then on, required when read.
 * readProgressFile bounds the read and leaves the judgement of the content to parseProgress.
 * Whatever is wrong with a snapshot, the reader gets nothing rather than a partly filled one.
 */
#include "RunProgress.h"

#include <QFile>
#include <QFileInfo>

#include <array>

using namespace Qt::StringLiterals;

namespace EngineContract {
namespace {

constexpr QByteArrayView Header = "KSW progress 1";
// The longest reason kept: the snapshot stays small whatever a failure said.
constexpr qsizetype MaxReasonChars = 1000;

using State = RunProgress::State;
constexpr std::array<std::pair<State, QByteArrayView>, 4> StateNames{{
    {State::Running, "running"},
    {State::Completed, "completed"},
    {State::Stopped, "stopped"},
    {State::Failed, "failed"},
}};

// The number fields, each with its key, in the order they are written.
constexpr std::array<std::pair<QByteArrayView, qint64 RunProgress::*>, 6> NumberFields{{
    {"pid", &RunProgress::pid},
    {"pages", &RunProgress::pagesCrawled},
    {"checked", &RunProgress::linksChecked},
    {"broken", &RunProgress::brokenLinks},
    {"waiting", &RunProgress::urlsWaiting},
    {"elapsed-ms", &RunProgress::elapsedMs},
}};

std::optional<qint64> parseCount(QByteArrayView digits)
{
    // Eighteen digits are at most 999999999999999999, which a qint64 holds, so the sum below
    // cannot overflow. Signs and blanks fail the digit test.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

QString progressFileName()
{
    return u"KSW.prg"_s;
}

QString progressFilePath(const QString& applicationFolder)
{
    return applicationFolder + u'/' + progressFileName();
}

double RunProgress::pagesPerSecond() const
{
    // For example, 120 pages in 8512 ms give 120 * 1000 / 8512, about 14.1. The threshold also
    // keeps a zero time out of the division.
    return elapsedMs >= 1000 ? double(pagesCrawled) * 1000.0 / double(elapsedMs) : 0.0;
}

QByteArray progressText(const RunProgress& progress)
{
    QByteArray text = Header.toByteArray() + '\n';
    // A negative count is written as 0, since parseCount would refuse the minus sign and with it
    // the whole snapshot.
    for (const auto& [key, field] : NumberFields)
        text += key.toByteArray() + '=' + QByteArray::number(qMax<qint64>(0, progress.*field)) + '\n';
    for (const auto& [state, name] : StateNames) {
        if (state == progress.state)
            text += "state=" + name.toByteArray() + '\n';
    }
    QString reason = progress.reason.left(MaxReasonChars);
    // The reason must stay on one line: a line feed left in it would end the line early, and a
    // remainder such as "state=failed" would be read as a setting of its own.
    for (QChar& c : reason) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    text += "reason=" + reason.toUtf8() + '\n';
    return text;
}

std::optional<RunProgress> parseProgress(QByteArrayView text)
{
    if (text.size() > MaxProgressFileBytes)
        return std::nullopt;
    // A snapshot is whole: its last line ends, so a file cut short is no snapshot.
    if (!text.endsWith('\n'))
        return std::nullopt;
    RunProgress progress;
    std::array<bool, NumberFields.size()> seen{};
    bool stateSeen = false;
    bool first = true;
    for (QByteArrayView rest = text; !rest.isEmpty();) {
        // The text ends with a line feed, as checked above, and so does each remainder, so one is
        // found on every pass.
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = rest.first(end);
        rest = rest.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (first) {
            if (line != Header)
                return std::nullopt;
            first = false;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Lines without "=" are passed over, as are keys that match nothing below.
        if (equals < 0)
            continue;
        const QByteArrayView key = line.first(equals);
        const QByteArrayView value = line.sliced(equals + 1);
        if (key == "state") {
            // Of several state lines the last one counts, and an unknown name in one of them
            // rejects the snapshot even after a good one.
            stateSeen = false;
            for (const auto& [state, name] : StateNames) {
                if (value == name) {
                    progress.state = state;
                    stateSeen = true;
                }
            }
            if (!stateSeen)
                return std::nullopt;
        } else if (key == "reason") {
            progress.reason = QString::fromUtf8(value).left(MaxReasonChars);
        } else {
            for (size_t i = 0; i < NumberFields.size(); ++i) {
                if (key != NumberFields[i].first)
                    continue;
                const std::optional<qint64> number = parseCount(value);
                if (!number)
                    return std::nullopt;
                progress.*(NumberFields[i].second) = *number;
                // Marks the field as present, because a missing number would otherwise look like
                // its default of 0. A repeated key overwrites the earlier value.
                seen[i] = true;
            }
        }
    }
    for (const bool found : seen) {
        if (!found)
            return std::nullopt;
    }
    if (!stateSeen)
        return std::nullopt;
    return progress;
}

std::optional<RunProgress> readProgressFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt; // a folder, or a pipe that would hold the reader up
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than the limit, so that a longer file reaches parseProgress as too long
    // instead of being cut to an acceptable length.
    const QByteArray text = file.read(MaxProgressFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return parseProgress(text);
}

} // namespace EngineContract
