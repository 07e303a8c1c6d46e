/*
 * Builds the text of a project file from the settings and saves it. A save checks the project name
 * first, then builds the whole text in memory and hands it over in one piece. The lines keep the
 * form the reader looks for, down to "yes" and "no" in small letters, so the two sides must change
 * together.
 */
#include "ProjectFileWriter.h"

#include "contract/EngineContract.h"
#include "platform/SystemText.h"
#include "settings/ProjectName.h"

using namespace Qt::StringLiterals;

namespace {

using Key = EngineContract::ProjectFileKey;

QString yesNo(bool on)
{
    return on ? u"yes"_s : u"no"_s;
}

} // namespace

QString buildProjectFileText(const ProjectSettings& s, const ProductIdentity& identity)
{
    QString text;
    const auto line = [&text](const QString& content) { text += content + u"\r\n"; };
    // The blanks round the equals sign are part of the reader's separator; an empty value gives
    // "[BaseURL] = ", which reads back as empty.
    const auto keyedLine = [&line](const QString& key, const QString& value) { line(u'[' + key + u"] = " + value); };
    const auto setting = [&keyedLine](Key key, const QString& value) {
        keyedLine(EngineContract::keyName(key), value);
    };

    // Starting with "#" instead of a bracket, the header lines are passed over on reading.
    line(u'#' + identity.AppTitle + u' ' + identity.AppVersion);
    line(u'#' + identity.ProductPageURL);
    setting(Key::ProjectName, s.ProjectName);
    setting(Key::StartURL, s.StartURL);
    setting(Key::BaseURL, s.BaseURL);
    setting(Key::IgnoreURLsString, s.IgnoreURLsString);
    setting(Key::UseURLQueryStrings, yesNo(s.UseURLQueryStrings));
    setting(Key::CaseSensitiveServer, yesNo(s.CaseSensitiveServer));
    setting(Key::CheckSiteInternalLinks, yesNo(s.CheckSiteInternalLinks));
    setting(Key::CheckSiteExternalLinks, yesNo(s.CheckSiteExternalLinks));
    setting(Key::UseRobotsMetaTag, yesNo(s.UseRobotsMetaTag));
    setting(Key::UseRobotsTextFile, yesNo(s.UseRobotsTextFile));
    setting(Key::HTMLHelpOutput, yesNo(s.HTMLHelpOutput));
    // With the output off, the program and display type are not stored, and reading the file
    // leaves both fields as they were.
    if (s.HTMLHelpOutput) {
        setting(Key::HTMLHelpProg, s.HTMLHelpProg);
        setting(Key::HTMLHelpDisplayType, s.HTMLHelpDisplayType.selectedText());
    }
    setting(Key::CreateJavaScriptSearchFacility, yesNo(s.CreateJavaScriptSearchFacility));
    setting(Key::UserAgent, s.UserAgent.selectedText());
    if (!s.TOCPrefix.isEmpty())
        setting(Key::TOCPrefix, s.TOCPrefix);
    for (const EngineContract::FixedLine& fixed : EngineContract::fixedProjectFileLines(s.ProjectName))
        keyedLine(fixed.key, fixed.value);
    return text;
}

IoStatus saveProjectFile(const QString& workFolder, const ProjectSettings& settings, const ProductIdentity& identity)
{
    // The path is built before the name is checked because the error for a refused name carries
    // it.
    const QString path = EngineContract::projectFilePath(workFolder, settings.ProjectName);
    if (const QString problem = projectNameProblem(settings.ProjectName); !problem.isEmpty())
        return IoError{path, problem};
    return writeSystemTextFileAtomically(path, buildProjectFileText(settings, identity));
}
