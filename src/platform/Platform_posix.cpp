#include "Platform.h"

namespace Platform {

QString executableSuffix()
{
    return {};
}

QString shortPath(const QString& path)
{
    return path;
}

} // namespace Platform
