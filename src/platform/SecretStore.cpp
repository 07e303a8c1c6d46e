/*
 * Stores, reads and removes secrets by key, either through QtKeychain jobs or in a hash in memory.
 * A call on the desktop store makes a job, connects its finished signal and only then starts it;
 * the handler turns the job's error code into the answer for done. The session store does its work
 * during the call and leaves just the answer to a zero timer, so callers can treat both alike.
 * Handlers and timers hold done but not the store, so an answer can still arrive after the store
 * is gone, as long as the thread's event loop runs.
 */
#include "SecretStore.h"

#include "platform/SecretBytes.h"

#include <QHash>
#include <QTimer>

#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace {

// Jobs find an entry by this name and the key together; under another name, entries stored earlier
// would no longer be found.
const QString Service = u"Kestrow"_s;

// For key "k" and reason "denied", a failed read gives "secret store entry k" and "the secrets
// cannot be read: denied".
IoError storeError(const QString& key, const QString& what, const QString& reason)
{
    return IoError{u"secret store entry "_s + key, what + u": " + reason};
}

class DesktopSecretStore : public SecretStore
{
public:
    bool keepsAcrossSessions() const override { return true; }

    // An entry that is not there is an answer as good as one that is: the store is there to ask.
    void checkAvailable(std::function<void(const IoStatus&)> done) override
    {
        // A QtKeychain job deletes itself after finished by default, so the pointer is neither
        // kept nor deleted here.
        auto* job = new QKeychain::ReadPasswordJob(Service);
        job->setKey(u"availability-check"_s);
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) {
            const QKeychain::Error error = finished->error();
            if (error == QKeychain::NoError || error == QKeychain::EntryNotFound)
                done(std::nullopt);
            else
                done(IoError{u"secret store"_s, finished->errorString()});
        });
        job->start();
    }

    void read(const QString& key, std::function<void(const IoResult<QByteArray>&)> done) override
    {
        auto* job = new QKeychain::ReadPasswordJob(Service);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, [key, done](QKeychain::Job* finished) {
            // binaryData() belongs to the read job; the cast holds because this handler is
            // connected to no other kind.
            auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
            if (read->error() != QKeychain::NoError) {
                done(storeError(key, u"the secrets cannot be read"_s, read->errorString()));
                return;
            }
            QByteArray secret = read->binaryData();
            // done gets a temporary result that ends with this call, so it must copy any bytes it
            // needs later.
            done(secret);
            wipeSecret(secret);
        });
        job->start();
    }

    void write(const QString& key, const QByteArray& secret, std::function<void(const IoStatus&)> done) override
    {
        auto* job = new QKeychain::WritePasswordJob(Service);
        job->setKey(key);
        job->setBinaryData(secret);
        QObject::connect(job, &QKeychain::Job::finished, [key, done](QKeychain::Job* finished) {
            if (finished->error() != QKeychain::NoError)
                done(storeError(key, u"the secrets cannot be stored"_s, finished->errorString()));
            else
                done(std::nullopt);
        });
        job->start();
    }

    void remove(const QString& key, std::function<void(const IoStatus&)> done) override
    {
        auto* job = new QKeychain::DeletePasswordJob(Service);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, [key, done](QKeychain::Job* finished) {
            const QKeychain::Error error = finished->error();
            if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
                done(storeError(key, u"the secrets cannot be removed"_s, finished->errorString()));
            else
                done(std::nullopt);
        });
        job->start();
    }
};

class SessionSecretStore : public SecretStore
{
public:
    ~SessionSecretStore() override
    {
        // QByteArray frees its memory without clearing it, so the entries are overwritten before
        // the hash goes.
        for (QByteArray& secret : m_secrets)
            wipeSecret(secret);
    }

    bool keepsAcrossSessions() const override { return false; }

    void checkAvailable(std::function<void(const IoStatus&)> done) override
    {
        QTimer::singleShot(0, [done] { done(std::nullopt); });
    }

    // Answered from the event loop, as the desktop's store answers.
    void read(const QString& key, std::function<void(const IoResult<QByteArray>&)> done) override
    {
        const auto found = m_secrets.constFind(key);
        // Settled now, not when the timer fires: a write or remove made in between does not change
        // this answer.
        const IoResult<QByteArray> result =
            found != m_secrets.cend()
                ? IoResult<QByteArray>(*found)
                : IoResult<QByteArray>(storeError(key, u"the secrets cannot be read"_s,
                                                  u"they were kept for an earlier session only"_s));
        QTimer::singleShot(0, [done, result] { done(result); });
    }

    void write(const QString& key, const QByteArray& secret, std::function<void(const IoStatus&)> done) override
    {
        // insert() replaces the value under an existing key and would let the old bytes go without
        // overwriting them.
        if (auto found = m_secrets.find(key); found != m_secrets.end())
            wipeSecret(*found);
        m_secrets.insert(key, secret);
        QTimer::singleShot(0, [done] { done(std::nullopt); });
    }

    void remove(const QString& key, std::function<void(const IoStatus&)> done) override
    {
        if (auto found = m_secrets.find(key); found != m_secrets.end()) {
            wipeSecret(*found);
            m_secrets.erase(found);
        }
        QTimer::singleShot(0, [done] { done(std::nullopt); });
    }

private:
    QHash<QString, QByteArray> m_secrets;
};

} // namespace

std::unique_ptr<SecretStore> desktopSecretStore()
{
    return std::make_unique<DesktopSecretStore>();
}

std::unique_ptr<SecretStore> sessionSecretStore()
{
    return std::make_unique<SessionSecretStore>();
}
