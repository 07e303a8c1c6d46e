/*
 * Supplies the starting values of a project's settings and the text a choice field stands for.
 * Both lists are built anew with entry 0 selected, so the order of their entries decides the
 * defaults. A reset works on an existing object, while the program's starting settings come from a
 * new one put through the same reset.
 */
#include "ProjectSettings.h"

using namespace Qt::StringLiterals;

QString ChoiceList::selectedText() const
{
    // Covers the initial -1, an empty list and an index beyond the end.
    if (selected < 0 || selected >= entries.size())
        return {};
    return entries.at(selected);
}

QString defaultHTMLHelpProg()
{
    return u"C:/Progra~1/HTMLHe~1/hhc.exe"_s;
}

QStringList userAgentEntries(const ProductIdentity& identity)
{
    return {
        identity.AppTitle + u" " + identity.AppVersion + u" (" + identity.ProductPageURL + u")",
        u"Mozilla/4.0 (compatible; MSIE 4.0; Windows NT)"_s,
        u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 1.0.3705; .NET CLR 1.1.4322)"_s,
        u"Mozilla/2.0 (compatible; MSIE 3.0; Windows 95)"_s,
        u"Mozilla/2.01 (Macintosh; U; PPC)"_s,
        u"Mozilla/3.01 (Macintosh; U; 68K)"_s,
        u"Mozilla/2.0 (compatible; MSIE 3.1; Windows NT)"_s,
        u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"_s,
        u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322)"_s,
        u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"_s,
        u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1) Opera 7.23  [en]"_s,
        u"Mozilla/4.7C-CCK-MCD {C-UDP; EBM-APPLE} (Macintosh; I; PPC)"_s,
        u"Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)"_s,
        u"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; .NET CLR 1.1.4322; .NET CLR 3.0.04506.30)"_s,
    };
}

QStringList htmlHelpDisplayTypeEntries()
{
    // The order is fixed by the reader, which stores 1 for "books" and 0 for anything else.
    return {u"Folders"_s, u"Books"_s};
}

void resetToDefaults(ProjectSettings& settings, const ProductIdentity& identity)
{
    settings.ProjectName.clear();
    settings.StartURL.clear();
    settings.BaseURL.clear();
    // Replacing the whole list also drops agents that an earlier project file appended.
    settings.UserAgent = {userAgentEntries(identity), 0};
    settings.IgnoreURLsString.clear();
    settings.UseURLQueryStrings = false;
    settings.CaseSensitiveServer = false;
    settings.UseRobotsTextFile = true;
    settings.UseRobotsMetaTag = true;
    settings.CheckSiteInternalLinks = true;
    settings.CheckSiteExternalLinks = true;
    settings.HTMLHelpDisplayType = {htmlHelpDisplayTypeEntries(), 0};
    settings.HTMLHelpOutput = false;
    settings.CreateJavaScriptSearchFacility = false;
    settings.HTMLHelpProg = defaultHTMLHelpProg();
}

ProjectSettings defaultProjectSettings(const ProductIdentity& identity)
{
    // A new object is what makes TOCPrefix empty here, as the reset does not touch it.
    ProjectSettings settings;
    resetToDefaults(settings, identity);
    return settings;
}
