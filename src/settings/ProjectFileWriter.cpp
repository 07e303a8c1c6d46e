#include "ProjectFileWriter.h"

#include "contract/EngineContract.h"
#include "platform/SystemText.h"
#include "settings/ProjectName.h"

using namespace Qt::StringLiterals;

namespace {

QString yesNo(bool on)
{
    return on ? u"yes"_s : u"no"_s;
}

} // namespace

QString buildProjectFileText(const ProjectSettings& s, const ProductIdentity& identity)
{
    QString text;
    const auto line = [&text](const QString& content) { text += content + u"\r\n"; };
    const auto setting = [&line](const QString& key, const QString& value) { line(u'[' + key + u"] = " + value); };

    line(u'#' + identity.AppTitle + u' ' + identity.AppVersion);
    line(u'#' + identity.ProductPageURL);
    setting(u"ProjectName"_s, s.ProjectName);
    setting(u"StartURL"_s, s.StartURL);
    setting(u"BaseURL"_s, s.BaseURL);
    setting(u"IgnoreURLsString"_s, s.IgnoreURLsString);
    setting(u"UseURLQueryStrings"_s, yesNo(s.UseURLQueryStrings));
    setting(u"CaseSensitiveServer"_s, yesNo(s.CaseSensitiveServer));
    setting(u"CheckSiteInternalLinks"_s, yesNo(s.CheckSiteInternalLinks));
    setting(u"CheckSiteExternalLinks"_s, yesNo(s.CheckSiteExternalLinks));
    setting(u"UseRobotsMetaTag"_s, yesNo(s.UseRobotsMetaTag));
    setting(u"UseRobotsTextFile"_s, yesNo(s.UseRobotsTextFile));
    setting(u"HTMLHelpOutput"_s, yesNo(s.HTMLHelpOutput));
    if (s.HTMLHelpOutput) {
        setting(u"HTMLHelpProg"_s, s.HTMLHelpProg);
        setting(u"HTMLHelpDisplayType"_s, s.HTMLHelpDisplayType.selectedText());
    }
    setting(u"CreateJavaScriptSearchFacility"_s, yesNo(s.CreateJavaScriptSearchFacility));
    setting(u"UserAgent"_s, s.UserAgent.selectedText());
    if (!s.TOCPrefix.isEmpty())
        setting(u"TOCPrefix"_s, s.TOCPrefix);
    for (const EngineContract::FixedLine& fixed : EngineContract::fixedProjectFileLines(s.ProjectName))
        setting(fixed.key, fixed.value);
    return text;
}

QString projectFileName(const QString& projectName)
{
    return projectName + u".ini";
}

IoStatus saveProjectFile(const ProjectSettings& settings, const ProductIdentity& identity)
{
    const QString path = projectFileName(settings.ProjectName);
    if (const QString problem = projectNameProblem(settings.ProjectName); !problem.isEmpty())
        return IoError{path, problem};
    return writeSystemTextFileAtomically(path, buildProjectFileText(settings, identity));
}
