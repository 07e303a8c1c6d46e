#include "BlockedAnswer.h"

#include "web/AsciiBytes.h"

#include <QByteArray>

#include <array>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

enum class MarkIn : quint8
{
    Status, // the status alone
    Header, // a header of this name whose value holds the text (any value when the text is empty)
    Body,   // the body holds the text
};

struct BlockMark
{
    std::array<short, 3> statuses; // the statuses the row applies to; 0 fills unused places
    MarkIn in;
    std::string_view header; // lower case
    std::string_view text;   // lower case; matched with ASCII case ignored
    std::string_view who;
};

// Each mark is one that the service documents or that only its own challenge or refusal page carries,
// so that an origin's own 403 or 503 passed through the service is still reported as what it is.
constexpr BlockMark blockMarks[] = {
    // LinkedIn answers robots with this status, whatever the page.
    {{999}, MarkIn::Status, {}, {}, "LinkedIn-style refusal of robots"},
    // Cloudflare documents this header as set on every kind of its challenge pages.
    {{403, 503}, MarkIn::Header, "cf-mitigated", "challenge", "Cloudflare challenge (cf-mitigated: challenge)"},
    // The script of a Cloudflare challenge page, also on older pages sent without the header.
    {{403, 503}, MarkIn::Body, {}, "/cdn-cgi/challenge-platform/", "Cloudflare challenge page"},
    // AWS WAF documents this header on its challenge (202) and CAPTCHA (405) answers.
    {{202, 405}, MarkIn::Header, "x-amzn-waf-action", {}, "AWS WAF challenge or CAPTCHA (x-amzn-waf-action)"},
    // Vercel's challenge mode, answered with 403 or 429.
    {{403, 429}, MarkIn::Header, "x-vercel-mitigated", "challenge", "Vercel challenge (x-vercel-mitigated)"},
    // Akamai's edge names itself as the server only in answers it makes itself, such as its refusals.
    {{403}, MarkIn::Header, "server", "akamaighost", "Akamai edge refusal (Server: AkamaiGHost)"},
    // DataDome's challenge and refusal pages load from its captcha host.
    {{403}, MarkIn::Body, {}, "captcha-delivery.com", "DataDome challenge"},
    // Imperva (Incapsula) refusal pages load its resource script.
    {{403}, MarkIn::Body, {}, "_incapsula_resource", "Imperva (Incapsula) refusal"},
    // Sucuri's firewall titles its refusal pages so.
    {{403}, MarkIn::Body, {}, "sucuri website firewall", "Sucuri firewall refusal"},
};

bool appliesTo(const BlockMark& mark, long status)
{
    for (const short s : mark.statuses) {
        if (s != 0 && s == status)
            return true;
    }
    return false;
}

bool containsIgnoringCase(QByteArrayView text, std::string_view lowerNeedle)
{
    if (lowerNeedle.empty())
        return true;
    const qsizetype n = qsizetype(lowerNeedle.size());
    for (qsizetype at = 0; at + n <= text.size(); ++at) {
        if (asciiLower(text[at]) != lowerNeedle[0])
            continue;
        qsizetype i = 1;
        while (i < n && asciiLower(text[at + i]) == lowerNeedle[size_t(i)])
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

bool hasHeader(QByteArrayView headers, std::string_view name, std::string_view text)
{
    while (!headers.isEmpty()) {
        qsizetype end = headers.indexOf('\n');
        if (end < 0)
            end = headers.size();
        const QByteArrayView line = headers.first(end);
        headers = headers.sliced(qMin(end + 1, headers.size()));
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArrayView lineName = line.first(colon).trimmed();
        if (lineName.size() != qsizetype(name.size()) || !containsIgnoringCase(lineName, name))
            continue;
        if (containsIgnoringCase(line.sliced(colon + 1), text))
            return true;
    }
    return false;
}

} // namespace

bool mayBeBlocked(long status)
{
    for (const BlockMark& mark : blockMarks) {
        if (appliesTo(mark, status))
            return true;
    }
    return false;
}

std::optional<QString> blockedAnswerMark(long status, QByteArrayView headers, QByteArrayView body)
{
    headers = headers.first(qMin(headers.size(), BlockedAnswerHeaderBytes));
    body = body.first(qMin(body.size(), BlockedAnswerBodyBytes));
    for (const BlockMark& mark : blockMarks) {
        if (!appliesTo(mark, status))
            continue;
        const bool found = mark.in == MarkIn::Status   ? true
                           : mark.in == MarkIn::Header ? hasHeader(headers, mark.header, mark.text)
                                                       : containsIgnoringCase(body, mark.text);
        if (found)
            return QString::fromLatin1(mark.who.data(), qsizetype(mark.who.size()));
    }
    return std::nullopt;
}
