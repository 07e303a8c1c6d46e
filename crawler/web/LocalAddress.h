#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The host of an absolute URL ("http://user@Host:8080/x" gives "host"; an IPv6 address keeps its
// brackets), in lower case; empty when there is none.
QByteArray hostOfUrl(QByteArrayView url);

// Whether a host name or address is this machine or on a private network: localhost, the loopback,
// private (10/8, 172.16/12, 192.168/16, fc00::/7) and link-local addresses. Other names are not known
// to be local until they are looked up; pass the address the connection used.
bool isLocalAddress(QByteArrayView host);
