#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>

class BrowserProcess;

// The DevTools protocol over a browser's pipes: each message one JSON object ended by a NUL byte.
// Commands carry an id that their answer repeats; everything else the browser writes is an event.
// A message larger than the bound is not read: a command waiting for it gets an error instead.
class DevToolsConnection
{
public:
    // The command's result, or error set to why there is none.
    using Reply = std::function<void(const QJsonObject& result, const QString& error)>;
    using EventHandler =
        std::function<void(const QString& sessionId, const QString& method, const QJsonObject& params)>;

    DevToolsConnection(BrowserProcess& process, qsizetype maxMessageBytes);

    // Sends a command to the browser itself (sessionId empty) or to the target attached as sessionId.
    void send(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {}, Reply reply = {});
    // Reads what the browser wrote and dispatches it: answers to their commands, events to onEvent.
    // False once the browser is gone; the commands still waiting then get an error.
    bool service(const EventHandler& onEvent);
    // Commands whose answer has not come.
    int waiting() const { return int(m_replies.size()); }

private:
    void dispatch(const QByteArray& message, const EventHandler& onEvent);
    void answer(int id, const QJsonObject& result, const QString& error);
    // Takes the id from the start of a message too large to read whole.
    void dropOversized();

    BrowserProcess& m_process;
    qsizetype m_maxMessageBytes;
    QByteArray m_incoming;
    bool m_dropping = false; // skipping the rest of a message larger than the bound
    int m_nextId = 1;
    QHash<int, Reply> m_replies;
};
