#pragma once

#include "platform/IoError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// Where the job manager keeps a project's secrets (passwords, secret header values, cookies): the
// desktop's secret store (the Secret Service on Linux, through QtKeychain), never a file in the clear.
// Where no store runs (a bare window manager, a CI machine), a store for this session only keeps them
// in memory until Kestrow ends. Every call answers later, through done, on the calling thread.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // Whether what is stored outlives Kestrow.
    virtual bool keepsAcrossSessions() const = 0;
    // Whether the store can keep secrets at all: nothing, or why not ("No backend available").
    virtual void checkAvailable(std::function<void(const IoStatus&)> done) = 0;
    // The entry's bytes; an IoError whose reason says why there are none (an entry never stored
    // included).
    virtual void read(const QString& key, std::function<void(const IoResult<QByteArray>&)> done) = 0;
    virtual void write(const QString& key, const QByteArray& secret, std::function<void(const IoStatus&)> done) = 0;
    // Removing an entry that is not there is no failure.
    virtual void remove(const QString& key, std::function<void(const IoStatus&)> done) = 0;
};

// The desktop's store, under the service name "Kestrow".
std::unique_ptr<SecretStore> desktopSecretStore();
// A store in memory, for this session only.
std::unique_ptr<SecretStore> sessionSecretStore();
