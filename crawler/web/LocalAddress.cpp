/*
 * Cuts the host out of a URL as plain text, and judges whether a host is local by its name or by
 * the bytes inet_pton reads from it. Nothing is looked up, so a name that is neither localhost nor
 * an address literal gives false. The brackets hostOfUrl keeps around an IPv6 address are taken
 * off again in isLocalAddress, so the one's result can be passed to the other.
 */
#include "LocalAddress.h"

#include <arpa/inet.h>

#include <algorithm>

#include <array>

QByteArray hostOfUrl(QByteArrayView url)
{
    const qsizetype scheme = url.indexOf("://");
    if (scheme < 0)
        return {};
    QByteArrayView authority = url.sliced(scheme + 3);
    for (qsizetype i = 0; i < authority.size(); ++i) {
        if (authority[i] == '/' || authority[i] == '?' || authority[i] == '#') {
            authority.truncate(i);
            break;
        }
    }
    // Must come before the port is cut, since the user part can hold a colon: "user:pw@host:80"
    // would otherwise end at "user".
    if (const qsizetype at = authority.lastIndexOf('@'); at >= 0)
        authority = authority.sliced(at + 1);
    if (authority.startsWith('[')) {
        const qsizetype close = authority.indexOf(']');
        return close < 0 ? QByteArray() : authority.first(close + 1).toByteArray().toLower();
    }
    if (const qsizetype colon = authority.indexOf(':'); colon >= 0)
        authority.truncate(colon);
    return authority.toByteArray().toLower();
}

namespace {

bool isLocalIpv4(const std::array<unsigned char, 4>& a)
{
    // The mask keeps the high four bits, so 172.16 to 172.31 match: 31 & 0xf0 is 16, but 32 & 0xf0
    // is 32.
    return a[0] == 127 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xf0) == 16) || (a[0] == 192 && a[1] == 168) ||
           (a[0] == 169 && a[1] == 254);
}

} // namespace

bool isLocalAddress(QByteArrayView host)
{
    QByteArray name = host.toByteArray().toLower();
    if (name.endsWith('.'))
        name.chop(1);
    if (name == "localhost" || name.endsWith(".localhost"))
        return true;
    if (name.startsWith('[') && name.endsWith(']'))
        name = name.mid(1, name.size() - 2);
    std::array<unsigned char, 4> v4{};
    if (::inet_pton(AF_INET, name.constData(), v4.data()) == 1)
        return isLocalIpv4(v4);
    std::array<unsigned char, 16> v6{};
    if (::inet_pton(AF_INET6, name.constData(), v6.data()) != 1)
        return false;
    const bool mappedV4 = std::all_of(v6.begin(), v6.begin() + 10, [](unsigned char b) { return b == 0; }) &&
                          v6[10] == 0xff && v6[11] == 0xff;
    if (mappedV4)
        return isLocalIpv4({v6[12], v6[13], v6[14], v6[15]});
    const bool loopback = std::all_of(v6.begin(), v6.end() - 1, [](unsigned char b) { return b == 0; }) && v6[15] == 1;
    // fc and fd both give 0xfc under the first mask; the last test takes fe80 to febf.
    return loopback || (v6[0] & 0xfe) == 0xfc || (v6[0] == 0xfe && (v6[1] & 0xc0) == 0x80);
}
