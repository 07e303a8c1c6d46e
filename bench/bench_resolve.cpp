// Resolving the links of a folder of HTML pages (by default Debian's python3.11 documentation) as
// the crawl does, through QUrl and on bytes: time per link, the share resolved on bytes, and
// whether both give the same URLs.
//   bench_resolve [folder] [rounds]
#include "web/CrawlUrl.h"
#include "web/HtmlPage.h"
#include "web/SimpleLink.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <vector>

namespace {

// The link as the page wrote it, with the page's own address already encoded and its base
// element's href, empty when there is none.
struct Link
{
    QByteArray page;
    QString base;
    QString href;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1, QStringLiteral("/usr/share/doc/python3.11/html"));
    // At least one round, even for 0 or a text that is no number; without one, best would keep its
    // starting maximum.
    const int rounds = qMax(1, args.value(2, QStringLiteral("5")).toInt());
    QTextStream out(stdout);

    std::vector<Link> links;
    QDirIterator files(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The path below the folder becomes the URL's path, so relative links resolve against the
        // page's place in the tree.
        const QByteArray page = "http://127.0.0.1:8080/" + QDir(folder).relativeFilePath(path).toUtf8();
        const HtmlPage html = parseHtmlPage(file.readAll(), {}, "ksw");
        for (const PageLink& link : html.links)
            links.push_back({page, html.baseHref, html.linkHref(link)});
    }
    const UrlRules rules;
    qsizetype differ = 0;
    qsizetype resolved = 0;
    qsizetype onBytes = 0;
    // An untimed pass that counts and compares, so that the timed rounds below hold nothing but
    // resolving.
    for (const Link& link : links) {
        const std::optional<QUrl> viaQUrl = resolveLink(QUrl::fromEncoded(link.page), link.base, link.href, rules);
        const std::optional<QByteArray> viaBytes = resolveLinkEncoded(link.page, link.base, link.href, rules);
        resolved += viaBytes ? 1 : 0;
        QByteArray simple;
        // resolveSimpleLink is given no base, so a link from a page with one is not counted. Each
        // answer other than Unhandled counts.
        onBytes += link.base.isEmpty() &&
                   resolveSimpleLink(link.page, link.href, rules.keepQuery, &simple) != SimpleLink::Unhandled;
        // A link that neither way resolves compares as empty against empty and counts as equal.
        if ((viaQUrl ? viaQUrl->toEncoded(QUrl::FullyEncoded) : QByteArray()) != viaBytes.value_or(QByteArray()))
            ++differ;
    }
    // Returns the best round's microseconds per link: 2,000,000 ns over 1,000 links gives 2.
    const auto time = [&](auto resolve) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            qsizetype bytes = 0;
            for (const Link& link : links)
                bytes += resolve(link);
            best = qMin(best, timer.nsecsElapsed());
            // Sizes never add up to less than zero, so nothing is printed; the test puts the sum
            // to use, so the compiler cannot drop the calls as dead work.
            if (bytes < 0)
                out << "";
        }
        // The divisor is at least 1, so a folder without links does not divide by zero.
        return double(best) / 1000.0 / double(qMax<qsizetype>(1, qsizetype(links.size())));
    };
    const double viaQUrl = time([&](const Link& link) {
        // Parsing the page's URL and encoding the result are part of the timed work, since this
        // way starts and ends with bytes as the other does.
        const QUrl page = QUrl::fromEncoded(link.page);
        const std::optional<QUrl> url = resolveLink(page, link.base, link.href, rules);
        return url ? url->toEncoded(QUrl::FullyEncoded).size() : 0;
    });
    const double viaBytes = time([&](const Link& link) {
        const std::optional<QByteArray> url = resolveLinkEncoded(link.page, link.base, link.href, rules);
        return url ? url->size() : 0;
    });
    out << links.size() << " links in " << folder << ", " << resolved << " resolvable, " << differ
        << " resolved differently, " << onBytes << " resolved on bytes\n";
    out << "QUrl:  " << Qt::fixed << qSetRealNumberPrecision(3) << viaQUrl << " us per link\n";
    out << "bytes: " << viaBytes << " us per link (" << viaQUrl / viaBytes << " times as fast)\n";
    // A difference between the two ways fails the run, so a script can use this as a check as
    // well.
    return differ == 0 ? 0 : 1;
}
