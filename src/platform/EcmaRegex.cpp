/*
 * Runs ECMAScript-style regular expressions on PCRE2's 16-bit library. A pattern is translated,
 * compiled with matching options and kept in a small cache per thread; an EcmaRegex shares the
 * compiled code and creates the rest of the match state anew for each search, except for the
 * thread's JIT stack. regexTest does one search, while regexReplace searches repeatedly, copies
 * the text between matches and expands the replacement for each of them. Errors travel as text in
 * the results: a bad pattern is reported when it is used, and a search that exceeds a limit is an
 * error, not a missing match.
 */
#include "EcmaRegex.h"

#include "platform/EcmaPatternTranslation.h"

// Must come before the include: it selects the 16-bit functions, whose code units are those of a
// QString, so text is passed without conversion and offsets are QString positions.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

// Owns the PCRE2 code and is held through shared pointers, so a pattern dropped from the cache
// lives on while an EcmaRegex still uses it.
struct EcmaRegex::Compiled
{
    pcre2_code* code = nullptr;
    ~Compiled() { pcre2_code_free(code); }
};

namespace {

QString pcre2Message(int errorCode)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(errorCode, buffer, sizeof buffer / sizeof buffer[0]);
    if (length < 0)
        return u"regular expression error %1"_s.arg(errorCode);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

PCRE2_SPTR subjectData(QStringView subject)
{
    // A null view has no characters to point at, so it is given a valid pointer to an empty
    // string; the length is passed separately.
    static const char16_t empty[1] = {0};
    return reinterpret_cast<PCRE2_SPTR>(subject.isNull() ? empty : subject.utf16());
}

// One JIT stack per thread, grown on demand up to a fixed size; exceeding it is a search error.
pcre2_jit_stack* threadJitStack()
{
    struct Holder
    {
        pcre2_jit_stack* stack = pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr);
        ~Holder() { pcre2_jit_stack_free(stack); }
    };
    // Freed when the thread ends. Sharing one stack between searches works because a thread runs
    // one match at a time.
    thread_local Holder holder;
    return holder.stack;
}

std::shared_ptr<const EcmaRegex::Compiled> compile(const QString& pattern, bool ignoreCase, QString* error)
{
    // ECMAScript semantics: \u and \x escapes, unset back-references match empty, "[]" and "[^]"
    // allowed, "$" only at the very end, \w \d \b are ASCII-only; \s, \S and "." are translated.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF |
                       PCRE2_ALLOW_EMPTY_CLASS | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C;
    if (ignoreCase)
        options |= PCRE2_CASELESS;

    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    // The newline convention otherwise depends on how the PCRE2 library was built; setting it
    // keeps results alike across systems.
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const QString translated = translateEcmaPattern(pattern);
    pcre2_code* code = pcre2_compile(subjectData(translated), static_cast<PCRE2_SIZE>(translated.size()), options,
                                     &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code) {
        *error = u"invalid regular expression: "_s + pcre2Message(errorCode);
        return nullptr;
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // without JIT the interpreter runs, under the same limits
    auto compiled = std::make_shared<EcmaRegex::Compiled>();
    compiled->code = code;
    return compiled;
}

// Compiling (and JIT-compiling) costs far more than a short search, and the readers test line after
// line with the same pattern. A compiled pattern holds no state between searches, so reusing one is
// indistinguishable from building a fresh expression per call.
std::shared_ptr<const EcmaRegex::Compiled> cachedCompile(const QString& pattern, bool ignoreCase, QString* error)
{
    struct Entry
    {
        QString pattern;
        bool ignoreCase;
        std::shared_ptr<const EcmaRegex::Compiled> compiled;
    };
    // Per thread, so it needs no lock. The entries run from the most to the least recently used.
    thread_local std::vector<Entry> cache;
    constexpr std::size_t capacity = 32;

    const auto hit = std::find_if(cache.begin(), cache.end(), [&](const Entry& entry) {
        // Case handling is part of the key, since the same pattern compiles to different code with
        // and without it.
        return entry.ignoreCase == ignoreCase && entry.pattern == pattern;
    });
    if (hit != cache.end()) {
        // Moves the hit to the front and keeps the order of the others: with entries a, b, c, a
        // hit on c gives c, a, b.
        std::rotate(cache.begin(), hit, hit + 1);
        return cache.front().compiled;
    }
    auto compiled = compile(pattern, ignoreCase, error);
    // Failures are not cached, so a bad pattern is compiled again each time and error is filled in
    // each time.
    if (!compiled)
        return nullptr;
    // The last entry is the one unused for longest.
    if (cache.size() == capacity)
        cache.pop_back();
    cache.insert(cache.begin(), Entry{pattern, ignoreCase, compiled});
    return compiled;
}

// The position after the character at pos: one code unit, or two for a surrogate pair.
qsizetype nextCharacter(QStringView subject, qsizetype pos)
{
    // A lone surrogate, or a high one at the very end, counts as one unit.
    if (pos + 1 < subject.size() && subject[pos].isHighSurrogate() && subject[pos + 1].isLowSurrogate())
        return pos + 2;
    return pos + 1;
}

} // namespace

EcmaRegex::EcmaRegex(const QString& pattern, bool ignoreCase)
{
    // On failure m_code stays null and m_error holds the message; the methods below test m_code
    // before they use it.
    m_code = cachedCompile(pattern, ignoreCase, &m_error);
}

int EcmaRegex::captureCount() const
{
    uint32_t count = 0;
    if (m_code)
        pcre2_pattern_info(m_code->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return static_cast<int>(count);
}

bool EcmaRegex::hasNamedGroups() const
{
    uint32_t count = 0;
    if (m_code)
        pcre2_pattern_info(m_code->code, PCRE2_INFO_NAMECOUNT, &count);
    return count > 0;
}

int EcmaRegex::groupNumber(QStringView name) const
{
    if (!m_code)
        return -1;
    const QString terminated = name.toString(); // pcre2 wants a zero-terminated name
    const int number = pcre2_substring_number_from_name(m_code->code, subjectData(terminated));
    // Group numbers start at 1; PCRE2's negative error codes, as for an unknown name, all become
    // -1.
    return number > 0 ? number : -1;
}

RegexSearch EcmaRegex::search(QStringView subject, qsizetype from, const RegexLimits& limits) const
{
    RegexSearch result;
    if (!m_code) {
        result.error = m_error;
        return result;
    }
    // Starting past the end is no match and no error. Starting exactly at the end is allowed,
    // since a pattern can match the empty string there.
    if (from > subject.size())
        return result;

    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, limits.matchLimit);
    pcre2_set_heap_limit(context, limits.heapLimitKiB);
    pcre2_jit_stack_assign(context, nullptr, threadJitStack());
    // Sized from the pattern: one pair of offsets for the whole match and one for each group.
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(m_code->code, nullptr);

    const int rc = pcre2_match(m_code->code, subjectData(subject), static_cast<PCRE2_SIZE>(subject.size()),
                               static_cast<PCRE2_SIZE>(from), 0, data, context);
    if (rc >= 0) {
        result.found = true;
        const uint32_t pairs = pcre2_get_ovector_count(data);
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        result.groups.resize(pairs);
        for (uint32_t i = 0; i < pairs; ++i) {
            // The return code is one more than the highest group that took part. With three groups
            // of which only the first matched, it is 2, and groups 2 and 3 keep their unset spans,
            // distinct from a group that matched an empty string.
            if (ovector[2 * i] != PCRE2_UNSET && (i < static_cast<uint32_t>(rc) || rc == 0))
                result.groups[i] = {static_cast<qsizetype>(ovector[2 * i]), static_cast<qsizetype>(ovector[2 * i + 1])};
        }
    } else if (rc != PCRE2_ERROR_NOMATCH) {
        // Exceeding the match limit or the JIT stack ends up here, so callers must look at error
        // before they take found as an answer.
        result.error = pcre2Message(rc);
    }
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
    return result;
}

RegexTestResult regexTest(QStringView text, const QString& pattern, bool ignoreCase, const RegexLimits& limits)
{
    const EcmaRegex regex(pattern, ignoreCase);
    if (!regex.isValid())
        return {false, regex.errorString()};
    const RegexSearch search = regex.search(text, 0, limits);
    return {search.found, search.error};
}

namespace {

QStringView groupText(QStringView subject, const RegexSearch& match, int group)
{
    // A group that does not exist or took no part yields an empty text, so its reference vanishes
    // from the output.
    if (group < 0 || static_cast<std::size_t>(group) >= match.groups.size() || !match.groups[group].isSet())
        return {};
    const RegexSpan span = match.groups[group];
    return subject.mid(span.start, span.end - span.start);
}

// ECMAScript's GetSubstitution.
void appendSubstitution(QString& out, QStringView subject, const RegexSearch& match, QStringView replacement,
                        const EcmaRegex& regex)
{
    const int groups = regex.captureCount();
    const RegexSpan whole = match.groups[0];
    qsizetype i = 0;
    while (i < replacement.size()) {
        const QChar c = replacement[i];
        // A dollar sign at the very end has nothing to refer to and is copied as it is.
        if (c != u'$' || i + 1 == replacement.size()) {
            out += c;
            ++i;
            continue;
        }
        const QChar next = replacement[i + 1];
        if (next == u'$') {
            out += u'$';
            i += 2;
        } else if (next == u'&') {
            out += groupText(subject, match, 0);
            i += 2;
        } else if (next == u'`') {
            out += subject.left(whole.start);
            i += 2;
        } else if (next == u'\'') {
            out += subject.mid(whole.end);
            i += 2;
        } else if (next.isDigit() && next.unicode() < 128) {
            const int one = next.unicode() - u'0';
            const bool hasSecond = i + 2 < replacement.size() && replacement[i + 2].unicode() >= u'0' &&
                                   replacement[i + 2].unicode() <= u'9';
            const int two = hasSecond ? one * 10 + (replacement[i + 2].unicode() - u'0') : -1;
            // Two digits win if such a group exists. With 12 groups "$12" is group 12; with 11 it
            // is group 1 followed by a literal "2". "$01" is group 1, while "$0" fails both tests
            // and stays as written.
            if (hasSecond && two >= 1 && two <= groups) {
                out += groupText(subject, match, two);
                i += 3;
            } else if (one >= 1 && one <= groups) {
                out += groupText(subject, match, one);
                i += 2;
            } else {
                out += u'$';
                // Only the dollar sign is consumed; the next pass copies what follows as ordinary
                // text.
                ++i;
            }
        } else if (next == u'<' && regex.hasNamedGroups()) {
            const qsizetype close = replacement.indexOf(u'>', i + 2);
            if (close < 0) {
                out += u'$';
                ++i;
            } else {
                // For "$<x>" at position 0, close is 3, the name is the one character at 2, and
                // reading goes on at 4. An unknown name gives group -1 and so an empty text.
                out += groupText(subject, match, regex.groupNumber(replacement.mid(i + 2, close - i - 2)));
                i = close + 1;
            }
        } else {
            out += u'$';
            ++i;
        }
    }
}

} // namespace

RegexReplaceResult regexReplace(QStringView text, const QString& replacement, const QString& pattern, bool ignoreCase,
                                bool global, const RegexLimits& limits)
{
    // Compiled once for all rounds of the loop below.
    const EcmaRegex regex(pattern, ignoreCase);
    if (!regex.isValid())
        return {QString(), regex.errorString()};

    QString out;
    qsizetype copiedUpTo = 0;
    qsizetype from = 0;
    // The end of the text is included, so that an empty match there is replaced too.
    while (from <= text.size()) {
        const RegexSearch match = regex.search(text, from, limits);
        // An error in a later round discards the replacements made so far, so callers never get a
        // half-replaced text.
        if (!match.error.isEmpty())
            return {QString(), match.error};
        if (!match.found)
            break;
        const RegexSpan whole = match.groups[0];
        out += text.mid(copiedUpTo, whole.start - copiedUpTo);
        appendSubstitution(out, text, match, replacement, regex);
        copiedUpTo = whole.end;
        if (!global)
            break;
        // An empty match must move the search on by one character, or it would be found again
        // forever. copiedUpTo stays behind, so the character passed over is still copied:
        // replacing "x*" by "-" in "abc" gives "-a-b-c-". Stepping over whole surrogate pairs
        // keeps the next search from starting inside a character.
        from = whole.end > whole.start ? whole.end : nextCharacter(text, whole.end);
    }
    // The rest after the last match, or the whole text when nothing matched.
    out += text.mid(copiedUpTo);
    return {out, QString()};
}
