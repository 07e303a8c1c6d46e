#include "ProductIdentity.h"

using namespace Qt::StringLiterals;

namespace {
// The maker's web server. The product has no public site yet, so it lives under the reserved
// .example domain, which can never reach a stranger's server.
constexpr QStringView MakerServer = u"www.kestrow.example";
} // namespace

ProductIdentity productIdentity()
{
    ProductIdentity identity;
    identity.AppTitle = u"Kestrow"_s;
    identity.AppVersion = u"3.2"_s;
    identity.ProductCode = u"KSW"_s;
    identity.ProductPageURL = u"http://"_s + MakerServer + u"/w/Products.Kestrow.asp";
    identity.AppDescription = u"Copyright (c) 2026 The Kestrow developers. All rights reserved."_s;
    identity.UpdateCheckURL = u"http://"_s + MakerServer + u"/w/Upgrades.asp" + u"?Code=" + identity.ProductCode +
                              u"&Version=" + identity.AppVersion;
    return identity;
}
