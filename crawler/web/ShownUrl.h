#pragma once

#include <QByteArray>
#include <QString>

// A URL as the reports and the log show it. A password in its user information
// ("http://alice:secret@host/") is sent to its own host only, so it never leaves the fetcher: every
// text made for a reader shows it as "***" ("http://alice:***@host/"), the user name kept. The form is
// the same on every run, so reports and the record of a run compare from one run to the next.
//
// Works on URLs as encoded and as typed: the user information is what lies between "//" and the last
// "@" before the first "/", "\", "?" or "#", so a percent-encoded or literal "@" in the password, an
// "@" in the path or query, and an IPv6 host each read right. An empty password is masked too, so the
// text does not tell whether there was one. A URL without a password comes back as it is (shared, no
// copy).
QByteArray shownUrl(const QByteArray& url);
QString shownUrl(const QString& url);
// The first bytes (at most that many) of url as shown, without a copy of the rest: for a URL too
// long to show whole, whose password may lie beyond what is shown.
QByteArray shownUrlStart(QByteArrayView url, qsizetype bytes);
