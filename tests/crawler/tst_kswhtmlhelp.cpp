// The HTML Help report as the engine writes it for a site: the local copies and their links, the
// project, contents and index files (their shape, escaping, "Folders" and "Books", the trimmed titles),
// the confinement of every copy to the report folder whatever the site's URLs hold, and the run of the
// compiler: a stand-in that the tests build, a missing one, and the real chmcmd when it is installed.
#include "EngineHarness.h"
#include "SiteServer.h"

#include "contract/EngineContract.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test builds a small site on a local server, writes an engine project into a new
// EngineHarness, runs the engine and then reads what it left on disk. Two of the tests are driven
// by tables: Qt Test calls the slot with the same name and _data first, then the test once for
// each row. The helpers below turn the project, contents and index files into plain lists that can
// be compared whole, and find a copy by the stem of its name, because the number after the dash is
// the engine's choice. The class has no members, so every run makes its own server and harness and
// must finish its settings before writeProject() and run().
class TestKswHtmlHelp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesAndProjectFiles_data();
    void copiesAndProjectFiles();
    void copiesStayInTheReportFolder();
    void compilerRun_data();
    void compilerRun();
};

namespace {

// Relative to the harness's folder, with a closing slash because file names are appended directly.
// The copies lie one level deeper, in a folder that is also called "site", hence paths such as
// Reports/site/site/index-0.htm.
const QString ReportFolder = u"Reports/site/"_s;

// A file that cannot be opened gives a null string, so a missing file shows up as a failed content
// check in the caller and not as an error here.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The entries of an .hhc or .hhk file as "<depth> <Name value as written>", depth counted in <UL>s.
QStringList outline(const QString& sitemap)
{
    QStringList entries;
    int depth = 0;
    // The value is captured with its entities still in place, so the tests compare the escaping as
    // well as the text.
    const QRegularExpression name(uR"re(<param name="Name" value="([^"]*)">)re"_s);
    // The split is on CR LF only: in a file with bare line feeds the <UL> lines would not stand
    // alone, and the outline would come out wrong.
    for (const QString& line : sitemap.split(u"\r\n"_s)) {
        // The tag must fill its line, apart from indentation. A Name value met after two open <UL>
        // lines is listed as "2 guide"; after a </UL> the next one is at depth 1 again.
        if (line.trimmed() == u"<UL>")
            ++depth;
        else if (line.trimmed() == u"</UL>")
            --depth;
        else if (const QRegularExpressionMatch match = name.match(line); match.hasMatch())
            entries << QString::number(depth) + u' ' + match.captured(1);
    }
    return entries;
}

// The [FILES] section of a project file.
QStringList projectFiles(const QString& project)
{
    // The 9 skips "[FILES]" (7 characters) and its CR LF. Everything up to the end of the text is
    // taken, so this relies on [FILES] being the last section of the project.
    const QString files = project.mid(project.indexOf(u"[FILES]\r\n"_s) + 9);
    return files.split(u"\r\n"_s, Qt::SkipEmptyParts);
}

// Gives the value of a "name=value" line, or an empty string when no line has that name.
QString projectOption(const QString& project, const QString& name)
{
    // MultilineOption lets ^ and $ match at each line and not just at the ends of the text. The
    // lines end in CR LF, so the capture can take in the carriage return, which trimmed() removes.
    const QRegularExpression option(u"^"_s + QRegularExpression::escape(name) + u"=(.*)$"_s,
                                    QRegularExpression::MultilineOption);
    return option.match(project).captured(1).trimmed();
}

// The one copy whose name starts with stem and a dash, or empty.
QString copyNamed(const EngineHarness& harness, const QString& stem, const QString& except = {})
{
    // The wildcard alone is too wide: "site-*" would also take a name such as site-map-3.htm. The
    // filter keeps names where only digits stand between the dash and the dot.
    const QStringList names = QDir(harness.path(ReportFolder + u"site"_s))
                                  .entryList({stem + u"-*"_s}, QDir::Files)
                                  .filter(QRegularExpression(u"^"_s + stem + u"-\\d+\\."_s));
    QStringList left = names;
    // Needed for "index", the stem of both the start page's copy and that of /docs/: the caller
    // passes the one it knows and gets the other.
    left.removeAll(except);
    // Several matches count as none, so an ambiguous stem fails the caller's check for an empty
    // name and is not settled by picking one at random.
    return left.size() == 1 ? left.first() : QString();
}

// For what is not a page: the style sheet and the images are served with their own Content-Type,
// while the HTML goes through site.page().
SiteResponse typed(const QByteArray& type, const QByteArray& body)
{
    SiteResponse response;
    response.body = body;
    response.header("Content-Type", type);
    return response;
}

} // namespace

void TestKswHtmlHelp::copiesAndProjectFiles_data()
{
    QTest::addColumn<QString>("displayType");
    QTest::newRow("Folders") << u"Folders"_s;
    QTest::newRow("Books") << u"Books"_s;
}

void TestKswHtmlHelp::copiesAndProjectFiles()
{
    QFETCH(QString, displayType);
    SiteServer site;
    QVERIFY(site.listen());
    // Each link here is a case of its own: a folder, a redirect to it, a fragment in another page,
    // a page marked noindex, a frameset, an address on another port and a fragment of this same
    // page.
    site.page("/",
              "<html><head><title>Acme | Home</title><link rel=\"stylesheet\" href=\"/css/site.css\" "
              "integrity=\"sha384-x\"></head><body><img src=\"/img/logo.png\" srcset=\"/img/big.png 2x\" alt=\"Logo\">"
              "<a href=\"/docs/\">Docs</a> <a href=\"/old\">Old docs</a> <a href=\"/docs/guide/step.html#s2\">Step</a>"
              "<a href=\"/tips.html\">Tips</a> <a href=\"/hidden.html\">Hidden</a> <a href=\"/frames.html\">Frames</a>"
              "<a href=\"http://127.0.0.1:1/ext?a=1&amp;b=2\">ext</a> <a href=\"#top\">top</a></body></html>");
    // Resolved against the base, "../" is the start page and "../img/bg.png" is /img/bg.png, the
    // same image that the style sheet names. It must therefore be copied once and used by both.
    site.page("/docs/",
              "<title>Acme | Docs</title><base href=\"/docs/\"><a href=\"../\">Home</a><img src=\"../img/bg.png\">");
    site.route("/old", SiteResponse::redirect("/docs/"));
    site.page("/docs/guide/step.html", "<title>Acme | Step</title><p id=\"s2\">Step two</p>");
    // The title goes into a quoted attribute, so it holds every character that could break one.
    // The escaped bytes are UTF-8 for U+00E9 and U+2603, which are expected below as the decimal
    // references &#233; and &#9731;.
    site.page("/tips.html", "<title>Acme | Tools &amp; &lt;Tips&gt; \"Q\" Caf\xc3\xa9 \xe2\x98\x83</title>");
    site.page("/hidden.html", "<meta name=\"robots\" content=\"noindex\"><title>Acme | Hidden</title>");
    // Nothing but the frame leads to /framed.html, so its copy shows that frame sources are
    // followed.
    site.page("/frames.html", "<title>Acme | Frames</title><frameset><frame src=\"/framed.html\"></frameset>");
    site.page("/framed.html", "<title>Acme | Framed</title><img src=\"/img/logo.png\" alt=\"\">");
    // A relative address in a style sheet counts from the sheet and not from the page:
    // ../img/bg.png in /css/ is /img/bg.png. The second background has no route, so it cannot be
    // copied, and the address inside the comment is not a reference at all.
    site.route("/css/site.css",
               typed("text/css", "body { background: url(../img/bg.png) }\n"
                                 "/* url(commented.png) */ h1 { background: url('/img/missing.png') }"));
    site.route("/img/logo.png", typed("image/png", "\x89PNG logo"));
    site.route("/img/bg.png", typed("image/png", "\x89PNG background"));
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.HTMLHelpOutput = true;
    // The setting holds a position in its list of entries, so the row's name is looked up; a name
    // that is not in the list would give -1.
    harness.settings.HTMLHelpDisplayType.selected =
        int(harness.settings.HTMLHelpDisplayType.entries.indexOf(displayType));
    // Cut from the front of the titles in the contents and the index: "Acme | Home" is expected
    // there as "Home".
    harness.settings.TOCPrefix = u"Acme |"_s;
    harness.writeProject();

    QCOMPARE(harness.run().exitCode, 0);
    const QString log = harness.logText();
    QVERIFY2(log.contains(EngineContract::completionPhrase()), qPrintable(log));

    // The project names its files after the project and starts at the start page's copy.
    const QString project = harness.report(u"site.hhp"_s);
    QCOMPARE(projectOption(project, u"Compiled file"_s), u"site.chm"_s);
    QCOMPARE(projectOption(project, u"Contents file"_s), u"site.hhc"_s);
    QCOMPARE(projectOption(project, u"Index file"_s), u"site.hhk"_s);
    // The option reads "site/index-<number>" and an extension; mid(5) drops "site/" and leaves the
    // bare file name, which is how the copies refer to each other.
    const QString home = projectOption(project, u"Default topic"_s).mid(5);
    QVERIFY2(home.startsWith(u"index-"_s), qPrintable(project));
    // The list in the project and the files on disk must be equal, so a copy that is not listed
    // fails as surely as a listed file that does not exist. Sorting removes the project's own
    // order from the comparison.
    QStringList listed = projectFiles(project);
    QStringList present;
    for (const QString& name : QDir(harness.path(ReportFolder + u"site"_s)).entryList(QDir::Files))
        present << u"site/"_s + name;
    listed.sort();
    QCOMPARE(listed, present);
    // 7 pages (the redirect has none), 1 style sheet, 2 images
    QVERIFY2(present.size() == 10, qPrintable(present.join(u", ")));

    // Contents: the site's folders, titles trimmed and escaped, the noindex page left out.
    const QString tips = u"Tools &amp; &lt;Tips&gt; &quot;Q&quot; Caf&#233; &#9731;"_s;
    const QString contents = harness.report(u"site.hhc"_s);
    // Pages directly under the root come first, then the folder. /docs/ has a page of its own and
    // appears under that page's title; /docs/guide/ has none and appears under the folder's name,
    // with Step one level below it.
    QCOMPARE(outline(contents), (QStringList{u"1 Home"_s, u"1 "_s + tips, u"1 Frames"_s, u"1 Framed"_s, u"1 Docs"_s,
                                             u"2 guide"_s, u"3 Step"_s}));
    // Comparing two truth values checks both rows in one line: the parameter must be there for
    // "Folders" and must be absent for "Books".
    QCOMPARE(contents.contains(u"<param name=\"ImageType\" value=\"Folder\">"_s), displayType == u"Folders");
    QVERIFY(contents.contains(u"<param name=\"Local\" value=\"site/"_s + home + u"\">"_s));
    // The index is flat, so every entry is at depth 1, and it is in the order of the trimmed
    // titles. The noindex page is missing here too, although it has a copy.
    QCOMPARE(outline(harness.report(u"site.hhk"_s)),
             (QStringList{u"1 Docs"_s, u"1 Framed"_s, u"1 Frames"_s, u"1 Home"_s, u"1 Step"_s, u"1 "_s + tips}));

    // The copies lead to each other, and to the live site for what was not copied.
    const QString docs = copyNamed(harness, u"index"_s, home);
    const QString step = copyNamed(harness, u"step"_s);
    const QString logo = copyNamed(harness, u"logo"_s);
    const QString css = copyNamed(harness, u"site"_s);
    const QString background = copyNamed(harness, u"bg"_s);
    const QString framed = copyNamed(harness, u"framed"_s);
    // Checked before the names are used: with an empty name the expectations below would look for
    // links such as href="" and fail with a misleading message.
    for (const QString& name : {docs, step, logo, css, background, framed})
        QVERIFY2(!name.isEmpty(), qPrintable(present.join(u", ")));
    const QString homeCopy = readText(harness.path(ReportFolder + u"site/"_s + home));
    // "Docs" and "Old docs" must lead to the same copy, since the redirect ends at /docs/. The
    // fragment #s2 is kept behind the copy's name, while the address on port 1 and the link to
    // #top stay as the site wrote them.
    for (const QString& expected : QStringList{
             u"href=\""_s + docs + u"\">Docs"_s, u"href=\""_s + docs + u"\">Old docs"_s,
             u"href=\""_s + step + u"#s2\""_s, u"<link rel=\"stylesheet\" href=\""_s + css + u'"',
             u"<img src=\""_s + logo + u'"', u"href=\"http://127.0.0.1:1/ext?a=1&amp;b=2\""_s, u"href=\"#top\""_s})
        QVERIFY2(homeCopy.contains(expected), qPrintable(expected + u"\n" + homeCopy));
    // The integrity hash was made for the sheet as served and would no longer fit the rewritten
    // one, so a browser would refuse it. A srcset left in place would still name an address on the
    // site.
    QVERIFY(!homeCopy.contains(u"srcset"_s) && !homeCopy.contains(u"integrity"_s));
    const QString docsCopy = readText(harness.path(ReportFolder + u"site/"_s + docs));
    // The base has to go as well: left in, it would make a browser look for the copies under
    // /docs/ and not beside the page.
    QVERIFY2(docsCopy.contains(u"href=\""_s + home + u"\">Home"_s) && !docsCopy.contains(u"href=\"/docs/\""_s),
             qPrintable(docsCopy));
    QVERIFY(docsCopy.contains(u"src=\""_s + background + u'"'));
    QVERIFY(readText(harness.path(ReportFolder + u"site/"_s + copyNamed(harness, u"frames"_s)))
                .contains(u"<frame src=\""_s + framed + u'"'));
    const QString sheet = readText(harness.path(ReportFolder + u"site/"_s + css));
    // The sheet has the address without quotes, and the copy has it in double quotes.
    QVERIFY2(sheet.contains(u"url(\""_s + background + u"\")"_s), qPrintable(sheet));
    // What could not be copied gets its full address on the live site, because a relative one
    // would now count from the copies' folder.
    QVERIFY(sheet.contains(u"url(\""_s + site.url(u"/img/missing.png"_s) + u"\")"_s));
    QVERIFY(sheet.contains(u"/* url(commented.png) */"_s));

    // Without a compiler at the project's path the project stays, and the log and the page say so.
    QVERIFY(log.contains(u"No HTML Help compiler was run: there is no program at \"C:/Progra~1/HTMLHe~1/hhc.exe\""_s));
    // This test never sets HTMLHelpProg, so the path in the message is the one the harness's
    // settings start with.
    const QString page = harness.report(EngineContract::reportMainPage());
    QVERIFY(page.contains(u"No HTML Help compiler was run"_s));
    QVERIFY(page.contains(u"<a href=\"site/"_s + home + u"\">the start page</a>"_s));
    QVERIFY(!QFile::exists(harness.path(ReportFolder + u"site.chm"_s)));
}

void TestKswHtmlHelp::copiesStayInTheReportFolder()
{
    SiteServer site;
    QVERIFY(site.listen());
    // 306 characters with the slash and the extension, longer than the 255 that common file
    // systems allow in a name. The pattern for copies below allows a stem of at most 40.
    const QByteArray longName = '/' + QByteArray(300, 'L') + ".html";
    // Encoded slashes, backslashes and dots that climb once decoded, a name that is too long, the
    // Windows device names CON and NUL, two names that differ only in case, characters that
    // Windows forbids, and a query with a path in it.
    const QList<QByteArray> hostile = {
        "/..%2F..%2F..%2Fescape.html",
        "/..%5C..%5Cwin.html",
        "/a/%2e%2e/%2e%2e/%2e%2e/up.html",
        longName,
        "/CON",
        "/Page.html",
        "/page.html",
        "/sp%20ace%22q%22%3C%3E.html",
        "/q.html?x=../../evil",
        "/nul.",
    };
    // Steps above the root are dropped when an address is resolved, so this is /img/x.png, which
    // has a route below.
    QByteArray home = "<title>Home</title><img src=\"/../../../img/x.png\" alt=\"\">";
    for (const QByteArray& target : hostile)
        home += "<a href=\"" + target + "\">x</a>";
    site.page("/", home);
    // Every page also links upwards. From any of these folders the link resolves to /etc/passwd on
    // the server, which has no route and so must leave no copy.
    for (const QByteArray& target : hostile)
        site.page(target, "<title>" + target + "</title><a href=\"../../../../etc/passwd\">up</a>");
    // %2e%2e counts as ".." when an address is resolved, so /a/%2e%2e/%2e%2e/%2e%2e/up.html can be
    // requested as /up.html. The page exists under both addresses.
    site.page("/up.html", "<title>Up</title>");
    site.route("/img/x.png", typed("image/png", "\x89PNG"));
    EngineHarness harness;
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.HTMLHelpOutput = true;
    // With these two settings /Page.html and /page.html count as two pages, and the address with a
    // query is kept as it is.
    harness.settings.CaseSensitiveServer = true;
    harness.settings.UseURLQueryStrings = true;
    harness.writeProject();

    // No sitemap and no missing-page probes: every GET below is a page of the site.
    QCOMPARE(harness.run({u"--no-sitemaps"_s, u"--soft-404-check=no"_s}).exitCode, 0);
    QStringList pagesServed;
    for (const SiteRequest& request : site.requests()) {
        if (request.method == "GET" && request.target != "/robots.txt" && request.target != "/etc/passwd")
            pagesServed << QString::fromLatin1(request.target);
    }
    // Every file of the run lies where the engine's files belong; copies only in the copies folder.
    const QRegularExpression copyName(u"^Reports/site/site/[a-z0-9_-]{1,40}-\\d+\\.(htm|png)$"_s);
    // Exact paths, not patterns: a new file that the engine starts to write outside Logs/ has to
    // be added here, or the test fails on it.
    const QStringList allowed = {u"site.ini"_s,
                                 u"KSW.act"_s,
                                 u"KSW.prg"_s,
                                 u"Reports/site/default.htm"_s,
                                 u"Reports/site/links.csv"_s,
                                 u"Reports/site/links.json"_s,
                                 u"Reports/site/sitemap.xml"_s,
                                 u"Reports/site/site.hhp"_s,
                                 u"Reports/site/site.hhc"_s,
                                 u"Reports/site/site.hhk"_s,
                                 u"InformationStores/site.last-run.json"_s,
                                 u"InformationStores/site.link-results"_s};
    QSet<QString> copies;
    // Hidden and system files are included, since a hostile name could start with a dot and would
    // otherwise go unseen.
    for (QDirIterator it(harness.folder(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString file = QDir(harness.folder()).relativeFilePath(it.next());
        if (file.startsWith(u"Logs/"_s) || allowed.contains(file))
            continue;
        QVERIFY2(copyName.match(file).hasMatch(), qPrintable(file));
        QVERIFY2(!copies.contains(file.toLower()), qPrintable(file)); // distinct on a case-insensitive disk too
        copies.insert(file.toLower());
    }
    // Each distinct page the site served has its copy (the image too), and nothing climbed out.
    pagesServed.removeDuplicates();
    // Guards the next comparison: if the crawl stopped early, few pages and equally few copies
    // would still match.
    QVERIFY2(pagesServed.size() >= hostile.size(), qPrintable(pagesServed.join(u' ')));
    QCOMPARE(copies.size(), qsizetype(pagesServed.size()));
    // The engine's scratch files are gone; only the run's record and its remembered link results, for
    // the next run, stay.
    QCOMPARE(QDir(harness.path(u"InformationStores"_s))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{u"site.last-run.json"_s, u"site.link-results"_s}));
    // The walk above sees only what is inside the harness's folder, so the level above it has to
    // be checked by name.
    for (const QString& escaped : {u"escape.html"_s, u"win.html"_s, u"up.html"_s})
        QVERIFY(!QFile::exists(harness.path(u"../"_s + escaped)) && !QFile::exists(harness.path(escaped)));
}

void TestKswHtmlHelp::compilerRun_data()
{
    QTest::addColumn<QString>("compiler"); // "fake", "missing" or "chmcmd"
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("built");
    QTest::addColumn<QString>("said");
    QTest::newRow("builds, exit 0") << u"fake"_s << u"build"_s << true << u"The compiled HTML Help file was built"_s;
    // The file that was written decides, not the exit status: this row ends with 1 and still
    // counts as built.
    QTest::newRow("builds, exit 1 as hhc.exe")
        << u"fake"_s << u"build-exit1"_s << true << u"The compiled HTML Help file was built"_s;
    QTest::newRow("builds slowly") << u"fake"_s << u"build-slow"_s << true
                                   << u"The compiled HTML Help file was built"_s;
    QTest::newRow("fails") << u"fake"_s << u"fail"_s << false << u"ended with exit status 3 and wrote no site.chm"_s;
    QTest::newRow("missing") << u"missing"_s << QString() << false << u"No HTML Help compiler was run"_s;
    QTest::newRow("chmcmd") << u"chmcmd"_s << QString() << true << u"The compiled HTML Help file was built"_s;
}

void TestKswHtmlHelp::compilerRun()
{
    QFETCH(QString, compiler);
    QFETCH(QString, mode);
    QFETCH(bool, built);
    QFETCH(QString, said);
    SiteServer site;
    QVERIFY(site.listen());
    site.page("/", "<title>Home</title><a href=\"/a.html\">A</a>");
    site.page("/a.html", "<title>A</title>");
    EngineHarness harness;
    // The "missing" row keeps this path, whose folder is never made.
    QString program = harness.path(u"no such folder/hhc.exe"_s);
    if (compiler == u"chmcmd") {
        program = QStandardPaths::findExecutable(u"chmcmd"_s);
        // Skips this row alone; the others do not depend on an installed compiler.
        if (program.isEmpty())
            QSKIP("chmcmd is not installed (Debian package fp-utils-3.2.2): the real compiler is not tried");
    } else if (compiler == u"fake") {
        // A folder whose name a shell would split or end a quote at: the program must be run directly.
        program = harness.path(u"it's a \"compiler\" $(x)/hhc"_s);
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        QVERIFY(QFile::copy(QStringLiteral(FAKE_HELP_COMPILER), program));
        // The copy must be executable by its owner, or it could not be started and the row would
        // not test what it is meant to.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // Both variables must be set before run() so that the programs started from there inherit
    // them. They stay set in this process, so each row writes both again.
    qputenv("KSW_FAKE_COMPILER_MODE", mode.toUtf8());
    qputenv("KSW_FAKE_COMPILER_RECORD", harness.path(u"compiler-run.txt"_s).toUtf8());
    harness.settings.StartURL = site.url(u"/"_s);
    harness.settings.HTMLHelpOutput = true;
    harness.settings.HTMLHelpProg = program;
    harness.writeProject();

    QCOMPARE(harness.run().exitCode, 0); // whatever the compiler does, the crawl completes
    const QString log = harness.logText();
    QVERIFY2(log.contains(said), qPrintable(log));
    QVERIFY(log.contains(EngineContract::completionPhrase()));
    // absolutePath() drops the closing slash of ReportFolder, so the paths built from it below
    // have a single slash and can be compared as text.
    const QString reportFolder = QDir(harness.path(ReportFolder)).absolutePath();
    const QString chm = reportFolder + u"/site.chm"_s;
    QCOMPARE(QFile::exists(chm), built);
    QVERIFY(QFile::exists(reportFolder + u"/site.hhp"_s));
    const QString page = harness.report(EngineContract::reportMainPage());
    // The report and the log's summary give one time, however long the reports took after the crawl.
    const QRegularExpression timeTaken(u"<th>Time taken</th><td class=\"u\">([^<]*)</td>"_s);
    QCOMPARE(timeTaken.match(page).captured(1), summaryTimeOf(log));
    if (built) {
        QVERIFY(page.contains(u"The compiled help file was built: <a href=\"site.chm\">"_s));
        QVERIFY(page.contains(QDir::toNativeSeparators(chm)));
        // A compiled help file begins with the letters ITSF. Reading binary data as UTF-8 does no
        // harm to these four ASCII characters.
        QVERIFY(readText(chm).startsWith(u"ITSF"_s));
    } else {
        // The page is HTML, so the text is looked for in its escaped form.
        QVERIFY2(page.contains(said.toHtmlEscaped()), qPrintable(page));
    }
    if (compiler != u"missing")
        QVERIFY(log.contains(u"Running the HTML Help compiler: \""_s + QDir::toNativeSeparators(program) +
                             u"\" \"site.hhp\" in "_s + QDir::toNativeSeparators(reportFolder)));
    if (compiler == u"fake") {
        // It compiles the new project beside the last run's report, which stays until all is written.
        QCOMPARE(readText(harness.path(u"compiler-run.txt"_s)),
                 u"cwd="_s + reportFolder + u"/.ksw-staging\narg=site.hhp\n"_s);
        // What the compiler prints is carried over into the log, so the reason for the failure can
        // be read there.
        if (mode == u"fail")
            QVERIFY(log.contains(u"compiler: error: the project is broken"_s));
    }
    if (compiler == u"chmcmd") {
        QFile file(chm);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes are searched undecoded. Paths inside the compiled file start with a slash, and
        // index-0 is the start page's copy.
        const QByteArray compiled = file.readAll();
        QVERIFY(compiled.contains("/site.hhc") && compiled.contains("/site/index-0.htm"));
    }
}

QTEST_GUILESS_MAIN(TestKswHtmlHelp)
#include "tst_kswhtmlhelp.moc"
