// Any bytes as a project file: the reader must neither crash nor hang, and must leave every choice
// field with a valid selection.
#include "platform/SystemText.h"
#include "settings/ProjectFileReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ProductIdentity identity = productIdentity();
    ProjectSettings settings = defaultProjectSettings(identity);
    const QString text =
        decodeSystemText(QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    applyProjectFileText(settings, text);
    if (settings.UserAgent.selected < 0 || settings.UserAgent.selected >= settings.UserAgent.entries.size())
        std::abort();
    if (settings.HTMLHelpDisplayType.selected < 0 || settings.HTMLHelpDisplayType.selected > 1)
        std::abort();
    return 0;
}
