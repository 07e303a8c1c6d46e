/*
 * Turns method calls into NUL-ended JSON messages and matches what comes back to the callbacks
 * waiting for it. send() files the callback under a fresh id and writes the command; service()
 * must be called repeatedly, as it alone flushes queued output, reads input and dispatches
 * complete messages. An unfinished message stays in m_incoming until a later call brings its end.
 */
#include "DevToolsConnection.h"

#include "browser/BrowserProcess.h"

#include <QJsonDocument>
#include <QJsonValue>

using namespace Qt::StringLiterals;

DevToolsConnection::DevToolsConnection(BrowserProcess& process, qsizetype maxMessageBytes)
    : m_process(process), m_maxMessageBytes(maxMessageBytes)
{
}

void DevToolsConnection::send(const QString& method, const QJsonObject& params, const QString& sessionId, Reply reply)
{
    const int id = m_nextId++;
    QJsonObject message{{u"id"_s, id}, {u"method"_s, method}, {u"params"_s, params}};
    if (!sessionId.isEmpty())
        message.insert(u"sessionId"_s, sessionId);
    // Stored before writing, because a failed write answers at once, so the callback can run
    // inside send().
    if (reply)
        m_replies.insert(id, std::move(reply));
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes.append('\0');
    if (!m_process.write(bytes))
        answer(id, {}, u"the browser no longer reads its commands"_s);
}

bool DevToolsConnection::service(const EventHandler& onEvent)
{
    m_process.flush();
    const qsizetype before = m_incoming.size();
    const bool open = m_process.readAvailable(m_incoming);
    qsizetype from = 0;
    // Bytes kept from earlier calls hold no NUL, so with 5000 kept and 300 new the search starts
    // at 5000, while the message is still cut from 0.
    qsizetype searchFrom = before;
    while (true) {
        const qsizetype end = m_incoming.indexOf('\0', qMax(from, searchFrom));
        if (end < 0)
            break;
        // This NUL ends the oversized message, so its tail is discarded and the next message is
        // read normally.
        if (m_dropping)
            m_dropping = false;
        else
            dispatch(m_incoming.sliced(from, end - from), onEvent);
        from = end + 1;
        searchFrom = from;
    }
    m_incoming.remove(0, from);
    if (!m_dropping && m_incoming.size() > m_maxMessageBytes)
        dropOversized();
    if (m_dropping)
        m_incoming.clear();
    if (!open) {
        // A copy of the ids, since answer() removes entries and a callback may add some.
        const QList<int> ids = m_replies.keys();
        for (const int id : ids)
            answer(id, {}, u"the browser ended"_s);
    }
    return open;
}

void DevToolsConnection::dropOversized()
{
    m_dropping = true;
    // Answers begin with their id.
    static const QByteArray IdStart = R"({"id":)";
    if (!m_incoming.startsWith(IdStart))
        return;
    qsizetype at = IdStart.size();
    int id = 0;
    // For {"id":42, this yields 42. Without digits it stays 0, an id send() does not start from,
    // as numbering begins at 1.
    while (at < m_incoming.size() && at < 20 && m_incoming[at] >= '0' && m_incoming[at] <= '9')
        id = id * 10 + (m_incoming[at++] - '0');
    answer(id, {},
           u"the browser's answer is larger than "_s + QString::number(m_maxMessageBytes / (1024 * 1024)) + u" MB");
}

void DevToolsConnection::dispatch(const QByteArray& message, const EventHandler& onEvent)
{
    const QJsonObject object = QJsonDocument::fromJson(message).object();
    const QJsonValue id = object.value(u"id"_s);
    if (id.isDouble()) {
        const QJsonObject error = object.value(u"error"_s).toObject();
        answer(id.toInt(), object.value(u"result"_s).toObject(),
               error.isEmpty() ? QString() : error.value(u"message"_s).toString(u"failed"_s));
        return;
    }
    const QString method = object.value(u"method"_s).toString();
    if (!method.isEmpty() && onEvent)
        onEvent(object.value(u"sessionId"_s).toString(), method, object.value(u"params"_s).toObject());
}

void DevToolsConnection::answer(int id, const QJsonObject& result, const QString& error)
{
    // Taken out before the call, so a callback runs at most once; an unknown id yields an empty
    // one, which is skipped.
    const Reply reply = m_replies.take(id);
    if (reply)
        reply(result, error);
}
