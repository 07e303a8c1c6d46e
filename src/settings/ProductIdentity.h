#pragma once

#include <QString>

// The product identity constants: fixed texts, set once at start-up and never changed afterwards.
struct ProductIdentity
{
    QString AppTitle;
    QString AppVersion;
    QString ProductCode;
    QString ProductPageURL;
    QString AppDescription;
    QString UpdateCheckURL;
};

// The six constants, set in this order: AppTitle, AppVersion, ProductCode, ProductPageURL,
// AppDescription, UpdateCheckURL (the last one put together from ProductCode and AppVersion).
ProductIdentity productIdentity();
