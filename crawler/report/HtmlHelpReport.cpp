// The HTML Help report: local copies of the crawled pages and of the images and style sheets they
// show, in the copies folder of the report folder with their links leading to each other, an HTML
// Help project over them, and the compiled help when the project names a compiler that is there.
#include "crawl/CrawlLog.h"
#include "report/CopyRewrite.h"
#include "report/HtmlHelpCompiler.h"
#include "report/HtmlHelpProject.h"
#include "report/LocalCopy.h"
#include "report/Report.h"
#include "report/ReportText.h"
#include "web/ShownUrl.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Where a link of a copy leads: the local copy when the crawl made one of its target, else the live
// address written out in full, as shown (web/ShownUrl: no password). Links that are not http or
// https, and those within the page, stay.
LinkTarget linkTargetFrom(const ReportInput& input, const QUrl& from)
{
    return [&input, from](const QString& href, const QString& baseHref) -> QString {
        if (href.startsWith(u'#'))
            return {};
        const QUrl base = baseHref.isEmpty() ? from : from.resolved(QUrl(baseHref));
        const QUrl written(href);
        if (!written.isValid())
            return {};
        const QUrl absolute = base.resolved(written);
        const QString scheme = absolute.scheme().toLower();
        if (scheme != u"http" && scheme != u"https")
            return {};
        const UrlRules rules = input.config->urlRules();
        if (const std::optional<QUrl> normalised = normaliseUrl(absolute, rules)) {
            const QString copy = input.copyPathOf(*normalised);
            if (!copy.isEmpty()) {
                const QString name = copy.mid(copy.lastIndexOf(u'/') + 1);
                return absolute.hasFragment() ? name + u'#' + absolute.fragment(QUrl::FullyEncoded) : name;
            }
        }
        return shownUrl(absolute.toString(QUrl::FullyEncoded));
    };
}

class HtmlHelpReport : public ReportWriter
{
public:
    QString fileName(const EngineConfig& config) const override { return stemOf(config) + u".hhp"; }

    IoStatus write(const QString& path, ReportInput& input) const override
    {
        const QString folder = QFileInfo(path).path();
        const QString stem = stemOf(*input.config);
        HelpProjectFacts facts;
        facts.stem = stem;
        facts.title = input.config->project.ProjectName;
        if (IoStatus status = writeCopies(folder, input, facts.files))
            return status;
        std::vector<HelpTopic> topics;
        for (UrlId id = 0; id < input.urls->size(); ++id) {
            const UrlRecord& record = (*input.urls)[id];
            if (record.copy == CopyType::Page && !record.noindex)
                topics.push_back({input.tocTitle(id), input.copyPath(id), QUrl::fromEncoded(record.url).path()});
        }
        const UrlId startPage = input.outcomes[input.start].finalUrl;
        facts.defaultTopic = input.copyPath(startPage);
        const bool folders = input.config->project.HTMLHelpDisplayType.selectedText() != u"Books";
        const QString base = folder + u'/' + stem;
        if (IoStatus status = writeWholeFileAtomically(base + u".hhc", helpContentsText(topics, folders)))
            return status;
        if (IoStatus status = writeWholeFileAtomically(base + u".hhk", helpIndexText(topics)))
            return status;
        if (IoStatus status = writeWholeFileAtomically(path, helpProjectText(facts)))
            return status;
        input.log(u"HTML Help project written: "_s + QDir::toNativeSeparators(input.shownPath(path)) + u" with " +
                  QString::number(facts.files.size()) + u" copied files in " + copiesFolderName() + u'/');

        const HelpCompileResult compiled =
            compileHelpProject(input.config->project.HTMLHelpProg, folder, input.shownPath(folder), stem + u".hhp",
                               stem + u".chm", input.log);
        if (!compiled.built)
            input.removeWithReports << stem + u".chm"; // an old one would pass for this run's
        QString html = u"<p>Local copies of the crawled pages, with the images and style sheets they show, are in "_s
                       u"the folder <a href=\""_s +
                       copiesFolderName() + u"/\">" + copiesFolderName() + u"</a>";
        if (!facts.defaultTopic.isEmpty())
            html += u", starting at <a href=\""_s + xmlEscaped(facts.defaultTopic) + u"\">the start page</a>";
        html += u". The HTML Help project is <code>"_s + xmlEscaped(stem) + u".hhp</code> (contents <code>" +
                xmlEscaped(stem) + u".hhc</code>, index <code>" + xmlEscaped(stem) + u".hhk</code>).</p>\n<p>";
        if (compiled.built)
            html += u"The compiled help file was built: <a href=\""_s + xmlEscaped(stem) + u".chm\">" +
                    xmlEscaped(stem) + u".chm</a>, at <code>" + xmlEscaped(QDir::toNativeSeparators(compiled.chmPath)) +
                    u"</code>.";
        else
            html += xmlEscaped(compiled.statement);
        input.furtherReports.push_back({u"HTML Help report"_s, html + u"</p>"});
        return std::nullopt;
    }

private:
    // The project's files are named after the project, kept to safe characters.
    static QString stemOf(const EngineConfig& config) { return logNameStem(config.project.ProjectName); }

    // Makes the copies folder of this crawl in folder; lists the copies in files.
    static IoStatus writeCopies(const QString& folder, ReportInput& input, QStringList& files)
    {
        const QDir copies(folder + u'/' + copiesFolderName());
        if (!QDir().mkpath(copies.path()))
            return IoError{copies.path(), u"the folder of the copies cannot be created"_s};
        input.copiesMade = true;
        for (UrlId id = 0; id < input.urls->size(); ++id) {
            const UrlRecord& record = (*input.urls)[id];
            if (record.copy == CopyType::None)
                continue;
            const QString staged = input.stores->stagedPath(id);
            const QString target = copies.filePath(localCopyName(id, record.url, record.copy));
            if (IoStatus status = writeCopy(staged, target, record, input))
                return status;
            files << input.copyPath(id);
        }
        return std::nullopt;
    }

    static IoStatus writeCopy(const QString& staged, const QString& target, const UrlRecord& record,
                              const ReportInput& input)
    {
        const QUrl url = QUrl::fromEncoded(record.url);
        if (record.copy == CopyType::Page || record.copy == CopyType::StyleSheet) {
            const IoResult<QByteArray> body = readWholeFile(staged);
            if (!body.ok())
                return body.error();
            const LinkTarget target_ = linkTargetFrom(input, url);
            return writeWholeFileAtomically(target, record.copy == CopyType::Page
                                                        ? rewriteStagedPage(body.value(), staged, target_)
                                                        : rewriteStyleSheetLinks(body.value(), target_));
        }
        if (!QFile::rename(staged, target))
            return IoError{target, u"the copy cannot be put in place"_s};
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<ReportWriter> makeHtmlHelpReport()
{
    return std::make_unique<HtmlHelpReport>();
}
