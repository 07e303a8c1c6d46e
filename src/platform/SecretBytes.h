#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// Overwriting a secret (a password, a cookie, a secret header) before its memory goes back, written
// through volatile so that the compiler keeps the writes. A copy still shared elsewhere is detached
// first and keeps its bytes: that holder's to wipe.

inline void wipeSecret(char* bytes, std::size_t size)
{
    volatile char* at = bytes;
    for (std::size_t i = 0; i < size; ++i)
        at[i] = 0;
}

inline void wipeSecret(QByteArray& secret)
{
    wipeSecret(secret.data(), std::size_t(secret.size()));
    secret.clear();
}

inline void wipeSecret(QString& secret)
{
    volatile char16_t* at = reinterpret_cast<char16_t*>(secret.data());
    for (qsizetype i = 0; i < secret.size(); ++i)
        at[i] = 0;
    secret.clear();
}
