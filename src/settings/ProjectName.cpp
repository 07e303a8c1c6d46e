#include "ProjectName.h"

using namespace Qt::StringLiterals;

namespace {

QString describeCharacter(QChar c)
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return u"a control character (code %1)"_s.arg(c.unicode());
    return u"the character \""_s + c + u'"';
}

} // namespace

QString projectNameProblem(const QString& name)
{
    // Empty, the name would make the project file ".ini" and the report folder Reports/ itself, where
    // every project's report folder lies.
    if (name.isEmpty())
        return u"the project name is empty; it names the project file and the report folder, so one is needed"_s;
    if (name == u"." || name == u"..")
        return u"the project name \""_s + name + u"\" names a folder, not a project";
    static const QString refused = u"<>:\"/\\|?*"_s;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c))
            return u"the project name holds "_s + describeCharacter(c) +
                   u", which cannot be used in a file or folder name";
    }
    return {};
}
