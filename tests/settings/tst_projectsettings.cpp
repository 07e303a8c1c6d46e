/*
 * Checks the fixed product identity, the default settings built from it and the reset that brings
 * settings back to them. The identity feeds the first user agent entry, and the list of agents is
 * what a loaded file is matched against, so the tests follow the same values from one step to the
 * next. They work in memory and need no files.
 */
#include "settings/ProductIdentity.h"
#include "settings/ProjectFileReader.h"
#include "settings/ProjectSettings.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestProjectSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identityConstants();
    void defaultsAfterReset();
    void userAgentListNamesTheProductThenBrowsers();
    void everyUserAgentIsFoundAgainWhenLoaded();
    void resetKeepsTocPrefixAndRebuildsLists();
};

void TestProjectSettings::identityConstants()
{
    const ProductIdentity id = productIdentity();
    QCOMPARE(id.AppTitle, u"Kestrow"_s);
    QCOMPARE(id.AppVersion, u"3.2"_s);
    QCOMPARE(id.ProductCode, u"KSW"_s);
    QVERIFY(id.ProductPageURL.startsWith(u"http://"_s));
    QVERIFY(id.ProductPageURL.endsWith(u"/w/Products.Kestrow.asp"_s));
    const QString server = id.ProductPageURL.mid(7).section(u'/', 0, 0);
    QVERIFY2(server.endsWith(u".example"_s), qPrintable(server));
    // The update address must use the same server as the product page and repeat the product code
    // and version, so a new version number has to change in both places.
    QCOMPARE(id.UpdateCheckURL, u"http://"_s + server + u"/w/Upgrades.asp?Code=KSW&Version=3.2");
    QVERIFY(!id.AppDescription.isEmpty());
    // The description has to stay on one line.
    QVERIFY(!id.AppDescription.contains(u'\n'));
}

void TestProjectSettings::defaultsAfterReset()
{
    const ProductIdentity id = productIdentity();
    const ProjectSettings s = defaultProjectSettings(id);

    QVERIFY(s.ProjectName.isEmpty() && s.StartURL.isEmpty() && s.BaseURL.isEmpty());
    QVERIFY(s.IgnoreURLsString.isEmpty() && s.TOCPrefix.isEmpty());
    QVERIFY(!s.UseURLQueryStrings && !s.CaseSensitiveServer);
    QVERIFY(s.UseRobotsTextFile && s.UseRobotsMetaTag && s.CheckSiteInternalLinks && s.CheckSiteExternalLinks);
    QVERIFY(!s.HTMLHelpOutput && !s.CreateJavaScriptSearchFacility);
    QCOMPARE(s.HTMLHelpProg, u"C:/Progra~1/HTMLHe~1/hhc.exe"_s);

    // One entry for the product and 13 for browsers, so the valid indexes run from 0 to 13 and an
    // added agent gets 14.
    QCOMPARE(s.UserAgent.entries.size(), 14);
    QCOMPARE(s.UserAgent.selected, 0);
    QCOMPARE(s.UserAgent.selectedText(), u"Kestrow 3.2 ("_s + id.ProductPageURL + u')');
    QCOMPARE(s.HTMLHelpDisplayType.entries, (QStringList{u"Folders"_s, u"Books"_s}));
    QCOMPARE(s.HTMLHelpDisplayType.selected, 0);
}

void TestProjectSettings::userAgentListNamesTheProductThenBrowsers()
{
    // Entry 0 is made from the identity it is given, not fixed text; the others are browsers' agents.
    ProductIdentity other = productIdentity();
    other.AppTitle = u"Other"_s;
    other.AppVersion = u"9.9"_s;
    other.ProductPageURL = u"http://other.example/"_s;
    const QStringList entries = userAgentEntries(other);
    QCOMPARE(entries.first(), u"Other 9.9 (http://other.example/)"_s);
    // Changing the identity may affect entry 0 alone; the remaining entries must be the same for
    // both products.
    QCOMPARE(entries.mid(1), userAgentEntries(productIdentity()).mid(1));
    for (const QString& entry : entries.mid(1)) {
        QVERIFY2(entry.startsWith(u"Mozilla/"_s), qPrintable(entry));
        // The reader trims blanks from a loaded value, so an entry with blanks at its ends would
        // not be found again after a save.
        QCOMPARE(entry.trimmed(), entry);
    }
}

void TestProjectSettings::everyUserAgentIsFoundAgainWhenLoaded()
{
    // A loaded agent is looked up in the list ignoring case: every entry must select itself, not an
    // entry that differs from it only in case, and add nothing.
    const ProjectSettings defaults = defaultProjectSettings(productIdentity());
    for (int i = 0; i < defaults.UserAgent.entries.size(); ++i) {
        // Each round starts from a fresh copy, so an entry added by one round cannot affect the
        // next.
        ProjectSettings loaded = defaults;
        // Upper case makes the line differ from the stored entry, so the match has to ignore case.
        // Two entries that differed just in case would make the later one select the earlier.
        const QString line = u"[UserAgent] = "_s + defaults.UserAgent.entries.at(i).toUpper() + u"\r\n";
        applyProjectFileText(loaded, line);
        QCOMPARE(loaded.UserAgent.entries, defaults.UserAgent.entries);
        QCOMPARE(loaded.UserAgent.selected, i);
    }
}

void TestProjectSettings::resetKeepsTocPrefixAndRebuildsLists()
{
    const ProductIdentity id = productIdentity();
    ProjectSettings s = defaultProjectSettings(id);
    s.ProjectName = u"shop"_s;
    s.StartURL = u"http://shop.example/"_s;
    s.TOCPrefix = u"Shop - "_s;
    // Stands for an agent that a loaded file added. The reset must drop it and also move the
    // selection back, since 14 would lie past the end of the rebuilt list.
    s.UserAgent.entries.append(u"Kestrow 3.1 (old)"_s);
    s.UserAgent.selected = 14;
    s.HTMLHelpDisplayType.selected = 1;
    s.UseURLQueryStrings = true;
    s.UseRobotsTextFile = false;
    s.HTMLHelpOutput = true;
    s.HTMLHelpProg = u"/usr/bin/chmcmd"_s;

    resetToDefaults(s, id);

    // The expectation is a fresh set of defaults with the old prefix put back, so any other field
    // the reset forgot makes the comparison fail.
    ProjectSettings expected = defaultProjectSettings(id);
    expected.TOCPrefix = u"Shop - "_s;
    QCOMPARE(s, expected);
}

QTEST_GUILESS_MAIN(TestProjectSettings)
#include "tst_projectsettings.moc"
