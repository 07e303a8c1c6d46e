#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Answers that say "not to robots" rather than "not here": a bot protection's challenge or refusal
// sent in place of the page. Such a link is reported as blocked, which is neither working nor
// broken. The marks are kept in one table (BlockedAnswer.cpp), a row per protection service and mark.

// Of an answer that may be blocked, the most of its header lines and of its body that are kept and
// looked at. Other answers keep neither.
constexpr qsizetype BlockedAnswerHeaderBytes = 16 * 1024;
constexpr qsizetype BlockedAnswerBodyBytes = 64 * 1024;

// Whether some row of the table applies to an answer of this status.
bool mayBeBlocked(long status);

// The protection whose mark the answer bears, such as "Cloudflare challenge (cf-mitigated:
// challenge)", or nothing. headers are the answer's header lines as received ("Name: value\r\n"),
// body the start of its body; both may be cut.
std::optional<QString> blockedAnswerMark(long status, QByteArrayView headers, QByteArrayView body);
