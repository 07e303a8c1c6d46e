#pragma once

#include "contract/CrawlSettings.h"

#include <QByteArray>
#include <QString>

// The secret part of a project's access, which only the desktop's secret store keeps: the password,
// the headers whose values are secret, and the cookies. The settings file names the store's entry
// (AccessSettings::secretsKey) and keeps the rest.
struct AccessSecrets
{
    QString password;
    QString secretHeaders; // "Name: value" lines
    QString cookies;       // as a Cookie header: "name=value; name=value"

    bool isEmpty() const { return password.isEmpty() && secretHeaders.isEmpty() && cookies.isEmpty(); }
    bool operator==(const AccessSecrets&) const = default;
    // Overwrites the secrets' characters.
    void wipe();
};

// The secrets as the store's entry holds them, and back: lines of an access file.
QByteArray secretsText(const AccessSecrets& secrets);
AccessSecrets secretsFromText(const QByteArray& text);

// What the engine reads from its standard input for this access (the lines of an access file,
// under the prefix when there is one); empty when there is no access.
QByteArray engineAccessText(const EngineContract::AccessSettings& access, const AccessSecrets& secrets);

// Why typed headers (a "Name: value" a line) or cookies ("name=value; ...") cannot be sent, or nothing.
std::optional<QString> headersProblem(const QString& lines);
std::optional<QString> cookiesProblem(const QString& cookies);

// The cookies of a Netscape cookies.txt file that a server on host gets, as a Cookie header; those
// for other hosts and those expired at nowSeconds are left out.
QString cookiesForHost(const QByteArray& cookiesTxt, const QString& host, qint64 nowSeconds);
