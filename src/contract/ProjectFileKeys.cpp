/*
 * Turns project file keys into their spelling and back through one table that is indexed by the
 * enumeration. Writing goes from key to text with keyName; reading goes either through isKey,
 * which tests one expected key, or through keyFromLowerCase, which looks a key up in a hash built
 * from the same table. fixedProjectFileLines combines the spellings with the folder names of the
 * contract.
 */
#include "ProjectFileKeys.h"

#include "contract/EngineContract.h"

#include <QHash>

#include <array>
#include <iterator>

using namespace Qt::StringLiterals;

namespace EngineContract {

namespace {

// In the order of the enumeration.
constexpr std::array<QStringView, 22> Names = {
    u"ProjectName",
    u"StartURL",
    u"BaseURL",
    u"IgnoreURLsString",
    u"UseURLQueryStrings",
    u"CaseSensitiveServer",
    u"CheckSiteInternalLinks",
    u"CheckSiteExternalLinks",
    u"UseRobotsMetaTag",
    u"UseRobotsTextFile",
    u"HTMLHelpOutput",
    u"HTMLHelpProg",
    u"HTMLHelpDisplayType",
    u"CreateJavaScriptSearchFacility",
    u"UserAgent",
    u"TOCPrefix",
    u"OutputDir",
    u"Verbose",
    u"LogFileDir",
    u"CreateLogFile",
    u"InfoStoreDir",
    u"SaveFrameSets",
};
// Ties the table's length to the last enumerator. The order is not checked here: two swapped names
// would compile and exchange the meaning of their keys.
static_assert(Names.size() == std::size_t(ProjectFileKey::SaveFrameSets) + 1);

QStringView nameOf(ProjectFileKey key)
{
    return Names[std::size_t(key)];
}

} // namespace

QString keyName(ProjectFileKey key)
{
    return nameOf(key).toString();
}

bool isKey(QStringView text, ProjectFileKey key)
{
    return text.compare(nameOf(key), Qt::CaseInsensitive) == 0;
}

std::optional<ProjectFileKey> keyFromLowerCase(const QString& lowerCaseKey)
{
    // Built once, on the first call. The names are lowered here but the argument is not, so
    // "starturl" is found and "StartURL" is not.
    static const QHash<QString, ProjectFileKey> keys = [] {
        QHash<QString, ProjectFileKey> byName;
        for (std::size_t i = 0; i < Names.size(); ++i)
            byName.insert(Names[i].toString().toLower(), ProjectFileKey(i));
        return byName;
    }();
    const auto found = keys.constFind(lowerCaseKey);
    if (found == keys.cend())
        return std::nullopt;
    return *found;
}

QList<FixedLine> fixedProjectFileLines(const QString& projectName)
{
    const QString yes = u"yes"_s;
    return {
        {keyName(ProjectFileKey::OutputDir), reportsFolderName() + u'/' + projectName},
        {keyName(ProjectFileKey::Verbose), yes},
        {keyName(ProjectFileKey::LogFileDir), logsFolderName()},
        {keyName(ProjectFileKey::CreateLogFile), yes},
        {keyName(ProjectFileKey::InfoStoreDir), infoStoreFolderName()},
        {keyName(ProjectFileKey::SaveFrameSets), yes},
    };
}

} // namespace EngineContract
