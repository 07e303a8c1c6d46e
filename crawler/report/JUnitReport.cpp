// The checked links as JUnit XML, for a CI job that runs the engine without the window: one test
// suite for internal links and one for external links, one test case a link target, named by its
// URL. A broken target fails, with the pages that link to it; a target the crawl could not verify,
// or did not check, is skipped with the reason. A missing anchor is a test case of its own, named by
// the URL and the fragment, that fails.
#include "report/Report.h"
#include "report/ReportText.h"
#include "web/ShownUrl.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Tallies for one suite's opening tag, so they must be complete before its first case is written.
// A verified link adds to tests alone.
struct SuiteCounts
{
    qint64 tests = 0;
    qint64 failures = 0;
    qint64 skipped = 0;
};

// Gives one case as UTF-8 XML. With failing set, the name and the outcome come from that target,
// which is how a missing anchor fails under its own name; with null they come from the URL itself.
// The response time is the URL's in both cases.
QByteArray testCase(const ReportInput& input, UrlId id, const FailingTarget* failing, bool internal)
{
    const UrlRecord& record = (*input.urls)[id];
    const LinkOutcome& outcome = failing ? failing->outcome : input.outcomes[id];
    const QString name = failing ? QString::fromUtf8(failingTargetKey(*input.urls, *failing))
                                 : QString::fromLatin1(shownUrl(record.url));
    // Milliseconds become seconds with three decimals, so 1234 is written as 1.234.
    QString xml = u"    <testcase classname=\""_s + (internal ? u"links.internal" : u"links.external") + u"\" name=\"" +
                  xmlEscaped(name) + u"\" time=\"" + QString::number(double(record.responseMs) / 1000.0, 'f', 3) + u'"';
    switch (verdictOf(outcome.category)) {
    case LinkVerdict::Verified:
        return (xml + u"/>\n").toUtf8();
    case LinkVerdict::Broken: {
        xml += u">\n      <failure type=\""_s + xmlEscaped(categoryName(outcome.category)) + u"\" message=\"" +
               xmlEscaped(outcomeText(outcome)) + u"\">";
        // A broken outcome without a failing target still gets its failure element, only without
        // the list of linking pages.
        if (failing) {
            xml += u"Linked from "_s + QString::number(failing->pageCount) +
                   (failing->pageCount == 1 ? u" page:" : u" pages:");
            for (const LinkingPage& page : failing->pages)
                xml += u"\n"_s + xmlEscaped(QString::fromLatin1(shownUrl((*input.urls)[page.page].url)) + u"  " +
                                            linkLabel(page.element, page.text).text);
            // pages may hold fewer entries than pageCount: with 120 linking pages and 50 held, the
            // last line reads "(and 70 more)".
            if (failing->pageCount > qint64(failing->pages.size()))
                xml += u"\n(and "_s + QString::number(failing->pageCount - qint64(failing->pages.size())) + u" more)";
        }
        return (xml + u"</failure>\n    </testcase>\n").toUtf8();
    }
    case LinkVerdict::NotVerified:
    case LinkVerdict::NotChecked:
        return (xml + u">\n      <skipped message=\""_s + xmlEscaped(outcomeText(outcome)) + u"\"/>\n    </testcase>\n")
            .toUtf8();
    }
    // The switch has no default, so a compiler that checks enum switches can point out a verdict
    // added later. Such a case would be counted in the suite's tests yet write nothing.
    return {};
}

} // namespace

// Goes over the URLs once to count and then once for each suite to write, because the totals stand
// in opening tags that come before the cases. Cases within a suite follow the order of the URL
// ids.
IoStatus writeJUnitReport(const QString& path, const ReportInput& input)
{
    // Both tables hold pointers into input.index.failing, which must not change while they are in
    // use. A URL has one entry here for its own failure, but may lack several anchors, hence the
    // multi-hash for those.
    QHash<UrlId, const FailingTarget*> failing;
    QMultiHash<UrlId, const FailingTarget*> missingAnchors;
    for (const FailingTarget& target : input.index.failing) {
        if (target.fragment.isEmpty())
            failing.insert(target.target, &target);
        else
            missingAnchors.insert(target.target, &target);
    }
    // Counting and writing must pick the same URLs, or the totals would disagree with the cases,
    // so both use this one test.
    const auto reported = [&input](UrlId id) { return input.index.isLinked(id) && input.isChecked(id); };
    SuiteCounts counts[2]; // external, internal
    for (UrlId id = 0; id < input.urls->size(); ++id) {
        if (!reported(id))
            continue;
        SuiteCounts& suite = counts[(*input.urls)[id].internal ? 1 : 0];
        ++suite.tests;
        const LinkVerdict verdict = verdictOf(input.outcomes[id].category);
        suite.failures += verdict == LinkVerdict::Broken ? 1 : 0;
        suite.skipped += verdict == LinkVerdict::NotVerified || verdict == LinkVerdict::NotChecked ? 1 : 0;
    }
    // Anchors are counted on top of their page: a verified page with two missing anchors makes
    // three tests and two failures.
    for (const FailingTarget* anchor : std::as_const(missingAnchors)) {
        SuiteCounts& suite = counts[(*input.urls)[anchor->target].internal ? 1 : 0];
        ++suite.tests;
        ++suite.failures;
    }

    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return IoError{folder, u"the folder cannot be created"_s};
    ChunkedSaveFile file(path);
    if (IoStatus opened = file.open())
        return opened;
    const QString project = xmlEscaped(input.config->project.ProjectName);
    // A reference to the file's own buffer, not a copy, so whatever is appended to text is what
    // writeIfFull() and commit() work with.
    QByteArray& text = file.buffer();
    text = (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"Links of "_s + project + u"\" tests=\"" +
            QString::number(counts[0].tests + counts[1].tests) + u"\" failures=\"" +
            QString::number(counts[0].failures + counts[1].failures) + u"\" time=\"" + QString::number(input.seconds) +
            u"\">\n")
               .toUtf8();
    // Internal links are written first, although their counts sit at index 1.
    for (const bool internal : {true, false}) {
        const SuiteCounts& suite = counts[internal ? 1 : 0];
        text += (u"  <testsuite name=\""_s + (internal ? u"internal links" : u"external links") + u"\" tests=\"" +
                 QString::number(suite.tests) + u"\" failures=\"" + QString::number(suite.failures) +
                 u"\" errors=\"0\" skipped=\"" + QString::number(suite.skipped) + u"\">\n")
                    .toUtf8();
        for (UrlId id = 0; id < input.urls->size(); ++id) {
            if (!reported(id) || (*input.urls)[id].internal != internal)
                continue;
            // A URL without a failing target gives null here, and testCase then falls back on the
            // URL's own outcome.
            text += testCase(input, id, failing.value(id, nullptr), internal);
            // Entries with the same key lie next to each other in a QMultiHash, so the walk starts
            // at the first and stops at the first other key.
            for (auto anchor = missingAnchors.constFind(id); anchor != missingAnchors.cend() && anchor.key() == id;
                 ++anchor)
                text += testCase(input, id, *anchor, internal);
            // Checked after each URL, so the buffer can outgrow its limit by no more than one
            // URL's cases.
            if (!file.writeIfFull())
                return file.commit(); // reports the failure and keeps the old file
        }
        text += "  </testsuite>\n";
    }
    text += "</testsuites>\n";
    return file.commit();
}
