#pragma once

#include "settings/ProductIdentity.h"

#include <QString>
#include <QStringList>

// A choice field: an ordered list of texts and the index of the selected entry.
struct ChoiceList
{
    QStringList entries;
    int selected = -1;

    // The text of the selected entry, or empty when nothing is selected.
    QString selectedText() const;

    friend bool operator==(const ChoiceList&, const ChoiceList&) = default;
};

// The settings of one crawl project: sixteen fields named after the project file's keys.
struct ProjectSettings
{
    // Project Settings
    QString ProjectName;
    QString StartURL;
    QString BaseURL;
    // Web Robot Settings
    ChoiceList UserAgent;
    QString IgnoreURLsString;
    bool UseURLQueryStrings = false;
    bool CaseSensitiveServer = false;
    bool UseRobotsTextFile = true;
    bool UseRobotsMetaTag = true;
    bool CheckSiteInternalLinks = true;
    bool CheckSiteExternalLinks = true;
    // Report Settings
    bool HTMLHelpOutput = false;
    QString HTMLHelpProg;
    ChoiceList HTMLHelpDisplayType;
    bool CreateJavaScriptSearchFacility = false;
    QString TOCPrefix;

    friend bool operator==(const ProjectSettings&, const ProjectSettings&) = default;
};

// The default location of the HTML Help compiler, exactly as the project file carries it.
QString defaultHTMLHelpProg();

// The user-agent list: entry 0 is the product's own agent, built from the identity constants.
QStringList userAgentEntries(const ProductIdentity& identity);

// The HTML Help display types: "Folders", "Books".
QStringList htmlHelpDisplayTypeEntries();

// Every field but TOCPrefix to its default; both lists rebuilt with entry 0 selected.
void resetToDefaults(ProjectSettings& settings, const ProductIdentity& identity);

// The settings as the program starts: every field at its default and an empty TOCPrefix.
ProjectSettings defaultProjectSettings(const ProductIdentity& identity);
