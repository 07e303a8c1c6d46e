#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

// Regular expressions with ECMAScript syntax and semantics, on PCRE2 (16-bit, so QString text is
// searched in place) with its JavaScript-compatibility options and JIT where the platform has it.
// Every search runs under limits: a pattern that would backtrack without end yields an error, never
// a crash, a stack overflow or a hang.

struct RegexLimits
{
    // Backtracking steps one search may take (PCRE2's match limit).
    std::uint32_t matchLimit = 10'000'000;
    // Heap the interpreter may use for its backtracking frames, in KiB.
    std::uint32_t heapLimitKiB = 64 * 1024;
};

// A span of the subject in UTF-16 code units; start is -1 for a group that did not take part.
struct RegexSpan
{
    qsizetype start = -1;
    qsizetype end = -1;
    bool isSet() const { return start >= 0; }
};

struct RegexSearch
{
    bool found = false;
    QString error;                 // non-empty when the search could not be completed (limit, memory)
    std::vector<RegexSpan> groups; // groups[0] is the whole match
};

class EcmaRegex
{
public:
    // Compiles pattern; a syntax error leaves the object invalid with the reason in errorString().
    EcmaRegex(const QString& pattern, bool ignoreCase);

    bool isValid() const { return m_code != nullptr; }
    QString errorString() const { return m_error; }
    int captureCount() const;
    bool hasNamedGroups() const;
    // The number of the named group, or -1.
    int groupNumber(QStringView name) const;

    // The first match that starts at or after from.
    RegexSearch search(QStringView subject, qsizetype from, const RegexLimits& limits = {}) const;

    struct Compiled;

private:
    std::shared_ptr<const Compiled> m_code;
    QString m_error;
};

struct RegexTestResult
{
    bool matched = false;
    QString error; // pattern error or search limit; matched is false then
    bool ok() const { return error.isEmpty(); }
};

struct RegexReplaceResult
{
    QString text;
    QString error; // pattern error or search limit; text is empty then
    bool ok() const { return error.isEmpty(); }
};

// Whether pattern matches anywhere in text, as a fresh ECMAScript RegExp's test() would say (the
// global flag makes no difference to a single test of a fresh expression, so there is none).
RegexTestResult regexTest(QStringView text, const QString& pattern, bool ignoreCase, const RegexLimits& limits = {});

// text with the matches of pattern replaced, as ECMAScript's String.prototype.replace with a fresh
// RegExp: every match when global, else the first; "$1".."$99", "$&", "$`", "$'", "$$" and "$<name>"
// in replacement; empty matches advance by one character.
RegexReplaceResult regexReplace(QStringView text, const QString& replacement, const QString& pattern, bool ignoreCase,
                                bool global, const RegexLimits& limits = {});
