// The link store gives back every link as it was added, in order, whatever the sizes of their texts
// and fragments and however records fall across the chunks it reads; reading stops where asked, can
// start again from the top, goes on beside other readers, and leaves the store to be added to.
#include "crawl/LinkStore.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool same(const LinkOccurrence& a, const LinkOccurrence& b)
{
    return a.source == b.source && a.target == b.target && a.kind == b.kind && a.element == b.element &&
           a.text == b.text && a.fragment == b.fragment;
}

// Links with texts and fragments of every length from none to the longest kept, so that records
// start and end anywhere in a read chunk, a few of them longer than one.
std::vector<LinkOccurrence> someLinks(int count)
{
    QRandomGenerator random(20'261'213);
    std::vector<LinkOccurrence> links;
    for (int i = 0; i < count; ++i) {
        LinkOccurrence link;
        link.source = UrlId(i / 7);
        link.target = UrlId(random.bounded(1'000'000));
        link.kind = LinkKind(random.bounded(3));
        link.element = HtmlElement(random.bounded(8));
        const int textSize = i % 97 == 0 ? 0xffff : int(random.bounded(300));
        link.text = QByteArray(textSize, char('a' + i % 26));
        if (i % 3 == 0)
            link.fragment = "section-" + QByteArray::number(i);
        links.push_back(link);
    }
    return links;
}

} // namespace

class TestLinkStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsBackWhatWasAdded();
    void cutsWhatIsTooLong();
    void storeCutShortSaysWhy();
};

void TestLinkStore::readsBackWhatWasAdded()
{
    QTemporaryDir folder;
    LinkStore store;
    QVERIFY(!store.open(folder.path()));
    const std::vector<LinkOccurrence> links = someLinks(6000); // some MiB: many chunks
    for (const LinkOccurrence& link : links)
        store.add(link);
    QCOMPARE(store.count(), qint64(links.size()));

    // What is still buffered is not there to read: the store says so rather than give a part.
    const IoStatus early = store.forEach([](const LinkOccurrence&) { return true; });
    QVERIFY(early);
    QVERIFY2(early->reason.endsWith(u"some are not yet written out to it"_s), qPrintable(early->reason));

    store.flush();
    size_t at = 0;
    bool inOrder = true;
    QVERIFY(!store.forEach([&](const LinkOccurrence& link) {
        inOrder = inOrder && at < links.size() && same(link, links[at]);
        ++at;
        return true;
    }));
    QVERIFY(inOrder);
    QCOMPARE(at, links.size());

    // Stopped early, then read again from the top.
    int seen = 0;
    QVERIFY(!store.forEach([&](const LinkOccurrence&) { return ++seen < 10; }));
    QCOMPARE(seen, 10);

    // Two readers at once, one ahead of the other, each with its own place; a link added meanwhile
    // does not reach them.
    {
        LinkStore::Reader ahead(store);
        LinkStore::Reader behind(store);
        for (int i = 0; i < 1000; ++i)
            QVERIFY(ahead.next());
        LinkOccurrence during;
        during.text = "added while reading";
        store.add(during);
        store.flush();
        size_t read = 0;
        bool bothInOrder = true;
        while (const LinkOccurrence* link = behind.next()) {
            bothInOrder = bothInOrder && read < links.size() && same(*link, links[read]);
            if (read + 1000 < links.size()) {
                const LinkOccurrence* further = ahead.next();
                bothInOrder = bothInOrder && further && same(*further, links[read + 1000]);
            }
            ++read;
        }
        QVERIFY(bothInOrder);
        QCOMPARE(read, links.size());
        QVERIFY(!ahead.next());
        QVERIFY(!ahead.failure() && !behind.failure());
    }

    // Added to after reading: the new links come last.
    LinkOccurrence last;
    last.source = 7;
    last.target = 8;
    last.text = "after reading";
    store.add(last);
    store.flush();
    LinkOccurrence read;
    at = 0;
    QVERIFY(!store.forEach([&](const LinkOccurrence& link) {
        read = link;
        ++at;
        return true;
    }));
    QCOMPARE(at, links.size() + 2);
    QVERIFY(same(read, last));
}

void TestLinkStore::cutsWhatIsTooLong()
{
    QTemporaryDir folder;
    LinkStore store;
    QVERIFY(!store.open(folder.path(), u"cut"_s));
    LinkOccurrence link;
    link.text = QByteArray(0x10000 + 5, 't');
    link.fragment = QByteArray(0x10000, 'f');
    store.add(link);
    store.add({1, 2, LinkKind::Resource, HtmlElement::Img, "logo", {}});
    store.flush();
    QList<LinkOccurrence> read;
    QVERIFY(!store.forEach([&](const LinkOccurrence& occurrence) {
        read << occurrence;
        return true;
    }));
    QCOMPARE(read.size(), 2);
    QCOMPARE(read[0].text, QByteArray(0xffff, 't'));
    QCOMPARE(read[0].fragment, QByteArray(0xffff, 'f'));
    QCOMPARE(read[1].text, QByteArray("logo"));
    QCOMPARE(read[1].target, UrlId(2));
}

void TestLinkStore::storeCutShortSaysWhy()
{
    // The store's file lost its end (a disk that failed, a file cut by hand): reading says where it
    // stopped and why, naming the file, after giving the links it could read.
    QTemporaryDir folder;
    LinkStore store;
    QVERIFY(!store.open(folder.path()));
    const std::vector<LinkOccurrence> links = someLinks(3);
    for (const LinkOccurrence& link : links)
        store.add(link);
    store.flush();
    QFile file(store.fileName());
    QVERIFY(file.resize(file.size() - 1));

    int seen = 0;
    const IoStatus read = store.forEach([&](const LinkOccurrence&) { return ++seen > 0; });
    QCOMPARE(seen, 2);
    QVERIFY(read);
    QCOMPARE(read->path, file.fileName());
    QCOMPARE(read->reason,
             u"the links found cannot be read back from the engine's store: the file ends after 2 of its 3 links"_s);
}

QTEST_GUILESS_MAIN(TestLinkStore)
#include "tst_linkstore.moc"
