// One host's politeness, run on a clock the test sets: when a request may start, how long a busy
// host is spared, the delay between an answer and the next request, the per-host limit, when a
// silent host is given up, and how many requests it is asked at once.
#include "crawl/OriginQueue.h"

#include <QTest>

#include <chrono>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using TimePoint = OriginQueue::TimePoint;
using Turn = OriginQueue::Turn;
using Reply = OriginQueue::Reply;

// A moment well after the clock's epoch, from which the cases count.
const TimePoint Start = TimePoint{} + 24h;

TimePoint at(qint64 ms)
{
    return Start + std::chrono::milliseconds(ms);
}

FetchLimits limitsOf(int connectionsPerHost, int hostDelayMs, int maxRetryAfterSeconds = 60)
{
    FetchLimits limits;
    limits.connectionsPerHost = connectionsPerHost;
    limits.hostDelayMs = hostDelayMs;
    limits.maxRetryAfterSeconds = maxRetryAfterSeconds;
    return limits;
}

// How a script's token ended its request: "a..." an answer, "b" or "r..." a 429, "t" a timeout, and
// anything else a failure without an answer.
Reply replyOf(const QString& token)
{
    if (token.startsWith(u'b') || token.startsWith(u'r'))
        return Reply::BusyAnswer;
    return token.startsWith(u'a') ? Reply::Answer : token == u"t" ? Reply::Timeout : Reply::Failure;
}

// A host whose robots.txt is not asked for, with the requests of a script made to it one by one.
struct Host
{
    explicit Host(const FetchLimits& limits) : queue("http://h:80", limits, false) {}

    // One request made and ended at now, as the token says: "a" an answer, "t" a timeout, "f" a
    // failure without an answer, "b" a 429 without Retry-After, "r<seconds>" one with it. For a busy
    // answer, what recordBusy gives; the request must be allowed to start at now. As in the crawl, a
    // busy answer is recorded before the request's end.
    std::optional<qint64> exchange(TimePoint now, const QString& token)
    {
        queue.add(nextId++);
        if (!queue.takeNext(now)) {
            failed = true;
            return std::nullopt;
        }
        queue.requestStarted();
        const Reply reply = replyOf(token);
        std::optional<qint64> wait;
        if (reply == Reply::BusyAnswer) {
            const std::optional<qint64> retryAfter =
                token.startsWith(u'r') ? std::optional<qint64>(token.mid(1).toLongLong()) : std::nullopt;
            wait = queue.recordBusy(now, retryAfter);
        }
        queue.requestEnded(now, reply);
        return wait;
    }

    OriginQueue queue;
    UrlId nextId = 0;
    bool failed = false; // a request of the script was not allowed to start
};

} // namespace

class TestOriginQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void busyHostIsSpared_data();
    void busyHostIsSpared();
    void delaySpacesRequests_data();
    void delaySpacesRequests();
    void perHostLimit_data();
    void perHostLimit();
    void silentHostIsGivenUp_data();
    void silentHostIsGivenUp();
    void busyRobotsTxtIsAskedAgainOnce_data();
    void busyRobotsTxtIsAskedAgainOnce();
    void windowFitsTheHost_data();
    void windowFitsTheHost();
};

void TestOriginQueue::busyHostIsSpared_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("maxRetryAfterSeconds");
    QTest::addColumn<int>("hostDelayMs");
    QTest::addColumn<qint64>("sparedMs");
    QTest::addColumn<bool>("givenUp");
    QTest::newRow("Retry-After within the limit") << u"r5"_s << 60 << 0 << qint64(5000) << false;
    QTest::newRow("Retry-After at the limit") << u"r60"_s << 60 << 0 << qint64(60'000) << false;
    QTest::newRow("Retry-After beyond the limit") << u"r61"_s << 60 << 0 << qint64(60'000) << true;
    QTest::newRow("Retry-After far beyond the limit") << u"r86400"_s << 30 << 0 << qint64(30'000) << true;
    QTest::newRow("Retry-After longer than the delay") << u"r5"_s << 60 << 2000 << qint64(5000) << false;
    QTest::newRow("first backoff") << u"b"_s << 60 << 0 << qint64(1000) << false;
    QTest::newRow("backoff doubles") << u"b b b b"_s << 60 << 0 << qint64(8000) << false;
    QTest::newRow("backoff stops at the limit") << u"b b b b b b b"_s << 10 << 0 << qint64(10'000) << false;
    QTest::newRow("limit below a doubled wait") << u"b b"_s << 1 << 0 << qint64(1000) << false;
    QTest::newRow("long streak stays at the limit")
        << u"b b b b b b b b b b b b b b b b b b b b b b b b b"_s << 60 << 0 << qint64(60'000) << false;
    QTest::newRow("Retry-After answers count in the streak") << u"r5 r5 b"_s << 60 << 0 << qint64(4000) << false;
    QTest::newRow("an answer ends the streak") << u"b b b a b"_s << 60 << 0 << qint64(1000) << false;
    QTest::newRow("a timeout does not") << u"b b t b"_s << 60 << 0 << qint64(4000) << false;
    QTest::newRow("a failure does not") << u"b b f b"_s << 60 << 0 << qint64(4000) << false;
}

// The last request of the script answers 429 or 503: the host's next request may start only when the
// wait is over, and the wait is what recordBusy said unless the host was given up.
void TestOriginQueue::busyHostIsSpared()
{
    QFETCH(QString, script);
    QFETCH(int, maxRetryAfterSeconds);
    QFETCH(int, hostDelayMs);
    QFETCH(qint64, sparedMs);
    QFETCH(bool, givenUp);
    Host host(limitsOf(4, hostDelayMs, maxRetryAfterSeconds));
    const QStringList tokens = script.split(u' ');
    TimePoint last;
    std::optional<qint64> wait;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        last = at(i * 3'600'000); // an hour apart: each wait is over before the next request
        wait = host.exchange(last, tokens[i]);
    }
    QVERIFY(!host.failed);
    QCOMPARE(wait.has_value(), !givenUp);
    if (wait)
        QCOMPARE(*wait, sparedMs);
    host.queue.add(host.nextId);
    QCOMPARE(host.queue.turn(last + std::chrono::milliseconds(sparedMs) - 1ms), Turn::Waiting);
    QCOMPARE(host.queue.readyAt(), last + std::chrono::milliseconds(sparedMs));
    QCOMPARE(host.queue.turn(host.queue.readyAt()), Turn::Request);
}

void TestOriginQueue::delaySpacesRequests_data()
{
    QTest::addColumn<int>("hostDelayMs");
    QTest::addColumn<QByteArray>("robotsTxt");
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("spacingMs");
    const QByteArray none;
    const QByteArray crawlDelay3 = "User-agent: *\nCrawl-delay: 3\n";
    QTest::newRow("no delay") << 0 << none << int(Reply::Answer) << 0;
    QTest::newRow("host delay") << 2000 << none << int(Reply::Answer) << 2000;
    QTest::newRow("Crawl-delay") << 0 << crawlDelay3 << int(Reply::Answer) << 3000;
    QTest::newRow("Crawl-delay longer than the host delay") << 1000 << crawlDelay3 << int(Reply::Answer) << 3000;
    QTest::newRow("host delay longer than Crawl-delay") << 5000 << crawlDelay3 << int(Reply::Answer) << 5000;
    QTest::newRow("delay after a timeout") << 2000 << none << int(Reply::Timeout) << 2000;
    QTest::newRow("delay after a failure") << 2000 << none << int(Reply::Failure) << 2000;
    QTest::newRow("delay after a busy answer") << 0 << crawlDelay3 << int(Reply::BusyAnswer) << 3000;
}

// With a delay, one request runs at a time and the next starts no sooner than the delay after the
// answer to the last; without one, the host's connections are used at once.
void TestOriginQueue::delaySpacesRequests()
{
    QFETCH(int, hostDelayMs);
    QFETCH(QByteArray, robotsTxt);
    QFETCH(int, reply);
    QFETCH(int, spacingMs);
    OriginQueue queue("http://h:80", limitsOf(4, hostDelayMs), false);
    if (!robotsTxt.isEmpty())
        queue.setRobots(RobotsTxt::parse(robotsTxt, "Kestrow"));
    for (UrlId id = 0; id < 3; ++id)
        queue.add(id);

    QCOMPARE(queue.takeNext(at(0)), std::optional<UrlId>(0));
    queue.requestStarted();
    QCOMPARE(queue.turn(at(0)), spacingMs > 0 ? Turn::Idle : Turn::Request); // one at a time with a delay

    const TimePoint answered = at(700);
    queue.requestEnded(answered, Reply(reply));
    if (spacingMs > 0) {
        QCOMPARE(queue.turn(answered + std::chrono::milliseconds(spacingMs) - 1ms), Turn::Waiting);
        QVERIFY(!queue.takeNext(answered + std::chrono::milliseconds(spacingMs) - 1ms));
    }
    QCOMPARE(queue.takeNext(answered + std::chrono::milliseconds(spacingMs)), std::optional<UrlId>(1));
}

void TestOriginQueue::perHostLimit_data()
{
    QTest::addColumn<int>("connectionsPerHost");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("atOnce");
    QTest::newRow("one per host") << 1 << 5 << 1;
    QTest::newRow("four per host") << 4 << 5 << 4;
    QTest::newRow("fewer waiting than the limit") << 4 << 2 << 2;
}

// Requests start in the order the URLs came, up to the limit; an ending request makes room for one.
void TestOriginQueue::perHostLimit()
{
    QFETCH(int, connectionsPerHost);
    QFETCH(int, waiting);
    QFETCH(int, atOnce);
    OriginQueue queue("http://h:80", limitsOf(connectionsPerHost, 0), false);
    for (int id = 0; id < waiting; ++id)
        queue.add(UrlId(id));
    for (int id = 0; id < atOnce; ++id) {
        QCOMPARE(queue.takeNext(at(0)), std::optional<UrlId>(id));
        queue.requestStarted();
    }
    QVERIFY(!queue.takeNext(at(0)));
    QCOMPARE(queue.active(), atOnce);
    queue.requestEnded(at(10), Reply::Answer);
    QCOMPARE(queue.takeNext(at(10)).has_value(), waiting > atOnce);
}

void TestOriginQueue::silentHostIsGivenUp_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("silent");
    QTest::newRow("two timeouts") << u"t t"_s << false;
    QTest::newRow("the third timeout in a row") << u"t t t"_s << true;
    QTest::newRow("an answer ends the streak") << u"t t a t"_s << false;
    QTest::newRow("a busy answer ends the streak") << u"t t b t"_s << false;
    QTest::newRow("a failure neither ends nor adds") << u"t f t f t"_s << true;
    QTest::newRow("an answer after silence") << u"t t t a"_s << false;
    QTest::newRow("a new streak after an answer") << u"t a t t t"_s << true;
}

// A silent host's waiting URLs come out at once, none of them counted as a request running.
void TestOriginQueue::silentHostIsGivenUp()
{
    QFETCH(QString, script);
    QFETCH(bool, silent);
    Host host(limitsOf(1, 0));
    const QStringList tokens = script.split(u' ');
    for (qsizetype i = 0; i < tokens.size(); ++i)
        host.exchange(at(i * 3'600'000), tokens[i]);
    QVERIFY(!host.failed);
    QCOMPARE(host.queue.silent(), silent);
    if (!silent)
        return;
    const TimePoint later = at(tokens.size() * 3'600'000);
    for (UrlId id = 100; id < 103; ++id)
        host.queue.add(id);
    for (UrlId id = 100; id < 103; ++id)
        QCOMPARE(host.queue.takeNext(later), std::optional<UrlId>(id));
    QCOMPARE(host.queue.active(), 0);
}

void TestOriginQueue::busyRobotsTxtIsAskedAgainOnce_data()
{
    QTest::addColumn<int>("retryAfterSeconds"); // -1 for none
    QTest::addColumn<bool>("askedAgain");
    QTest::addColumn<qint64>("sparedMs");
    QTest::newRow("backoff") << -1 << true << qint64(1000);
    QTest::newRow("Retry-After within the limit") << 20 << true << qint64(20'000);
    QTest::newRow("Retry-After beyond the limit") << 90 << false << qint64(60'000);
}

// robots.txt that answers 429 or 503 is asked for once more when the host is ready, before any URL;
// a second busy answer, or a wait beyond the limit, leaves the decision to the rules that stand for it.
void TestOriginQueue::busyRobotsTxtIsAskedAgainOnce()
{
    QFETCH(int, retryAfterSeconds);
    QFETCH(bool, askedAgain);
    QFETCH(qint64, sparedMs);
    const std::optional<qint64> retryAfter =
        retryAfterSeconds < 0 ? std::nullopt : std::optional<qint64>(retryAfterSeconds);
    OriginQueue queue("http://h:80", limitsOf(4, 0), true);
    queue.add(0);
    QCOMPARE(queue.turn(at(0)), Turn::FetchRobots);
    QVERIFY(!queue.takeNext(at(0)));
    queue.robotsFetchStarted();
    QCOMPARE(queue.turn(at(0)), Turn::Idle);

    QCOMPARE(queue.robotsBusy(at(100), retryAfter), askedAgain);
    queue.requestEnded(at(100), Reply::BusyAnswer);
    QCOMPARE(queue.readyAt(), at(100 + sparedMs));
    if (!askedAgain)
        return;
    QCOMPARE(queue.robotsState(), OriginQueue::RobotsState::Unknown);
    QCOMPARE(queue.turn(at(100 + sparedMs) - 1ms), Turn::Waiting);
    const TimePoint ready = at(100 + sparedMs);
    QCOMPARE(queue.turn(ready), Turn::FetchRobots);
    queue.robotsFetchStarted();
    QVERIFY(!queue.robotsBusy(ready, retryAfter));
    queue.setRobots(RobotsTxt::disallowAll(u"robots.txt answered 429"_s));
    queue.requestEnded(ready, Reply::BusyAnswer);
    QCOMPARE(queue.turn(ready + 1h), Turn::Request);
    QVERIFY(!queue.robots().check("/").allowed);
}

void TestOriginQueue::windowFitsTheHost_data()
{
    QTest::addColumn<int>("limit");   // connectionsPerHost
    QTest::addColumn<int>("delayMs"); // hostDelayMs
    // Groups of answers: "a<ms>" an answer whose first byte came after ms ("a" alone: not known), "b" a
    // 429, "t" a timeout, "f" a failure; "*<n>" repeats it n times. After each group, the window.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<int>>("windows");
    QTest::newRow("doubles each round up to the limit") << 16 << 0 << u"a10*4 a10*8 a10*16"_s << QList<int>{8, 16, 16};
    QTest::newRow("limit below the doubling") << 6 << 0 << u"a10*4 a10*6"_s << QList<int>{6, 6};
    QTest::newRow("limit of one") << 1 << 0 << u"a10*8"_s << QList<int>{1};
    QTest::newRow("a host delay: one at a time") << 16 << 100 << u"a10*8"_s << QList<int>{1};
    QTest::newRow("429 halves, then one more a round") << 16 << 0 << u"a10*4 b a10*4 a10*5"_s << QList<int>{8, 4, 5, 6};
    QTest::newRow("timeout halves") << 16 << 0 << u"a10*4 t"_s << QList<int>{8, 4};
    QTest::newRow("never below one") << 16 << 0 << u"b b b b"_s << QList<int>{2, 1, 1, 1};
    QTest::newRow("a failure says nothing of load") << 16 << 0 << u"a10*4 f*4"_s << QList<int>{8, 8};
    QTest::newRow("slow answers: three quarters, once a round")
        << 16 << 0 << u"a10*4 a100 a100*4 a100*2"_s << QList<int>{8, 6, 6, 4};
    QTest::newRow("within the margin is not slow") << 16 << 0 << u"a0*4 a15*8"_s << QList<int>{8, 16};
    QTest::newRow("slower than twice the fastest and the margin") << 16 << 0 << u"a80*4 a190"_s << QList<int>{8, 6};
    QTest::newRow("twice the fastest and the margin is not slow") << 16 << 0 << u"a80*4 a180*8"_s << QList<int>{8, 16};
    QTest::newRow("first byte not known: no growth") << 16 << 0 << u"a*8"_s << QList<int>{4};
}

void TestOriginQueue::windowFitsTheHost()
{
    QFETCH(int, limit);
    QFETCH(int, delayMs);
    QFETCH(QString, script);
    QFETCH(QList<int>, windows);
    OriginQueue queue("http://h:80", limitsOf(limit, delayMs), false);
    QList<int> seen;
    qint64 now = 0;
    for (const QString& group : script.split(u' ')) {
        const QString token = group.section(u'*', 0, 0);
        const int times = group.contains(u'*') ? group.section(u'*', 1).toInt() : 1;
        for (int i = 0; i < times; ++i) {
            now += 1000; // past any delay or backoff: only the window is looked at
            queue.requestStarted();
            const Reply reply = replyOf(token);
            if (reply == Reply::BusyAnswer)
                queue.recordBusy(at(now), std::nullopt);
            const qint64 firstByteMs = token.size() > 1 ? token.mid(1).toLongLong() : -1;
            queue.requestEnded(at(now), reply, firstByteMs);
        }
        seen << queue.window();
    }
    QCOMPARE(seen, windows);
}

QTEST_GUILESS_MAIN(TestOriginQueue)
#include "tst_originqueue.moc"
