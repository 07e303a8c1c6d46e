// robots.txt verdicts against hostile files: the time one URL's check takes when the file holds a
// rule of up to half a megabyte full of wildcards, and the URL's path is 8 KB long. The check runs on
// the crawl's own thread for every URL of the host, so it must stay far below a fetch's time.
//   build/bench/bench_robotstxt [urls]
#include "web/RobotsTxt.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>

namespace {

struct Case
{
    const char* name;
    QByteArray rule;
};

} // namespace

int main(int argc, char** argv)
{
    const int urls = argc > 1 ? std::atoi(argv[1]) : 200;
    const QByteArray path = '/' + QByteArray(8 * 1024, 'a');
    QByteArray alternating;
    for (int i = 0; i < 250 * 1024; ++i)
        alternating += "a*";
    const Case cases[] = {
        {"500 KB of '*' then b$", '/' + QByteArray(500 * 1024, '*') + "b$"},
        {"250 K pieces 'a*' then b", '/' + alternating + 'b'},
        {"500 KB literal, nearly the path", '/' + QByteArray(500 * 1024, 'a')},
        {"'*' then 4 KB of a then b", "/*" + QByteArray(4 * 1024, 'a') + 'b'},
    };
    std::printf("%-36s %12s %10s\n", "rule (path: 8 KB of 'a')", "us per URL", "allowed");
    for (const Case& c : cases) {
        const RobotsTxt robots = RobotsTxt::parse("User-agent: *\nDisallow: " + c.rule + '\n', "kestrow");
        QElapsedTimer clock;
        clock.start();
        bool allowed = true;
        for (int i = 0; i < urls; ++i)
            allowed = robots.check(path).allowed && allowed;
        const double micros = double(clock.nsecsElapsed()) / 1000.0 / urls;
        std::printf("%-36s %12.1f %10s\n", c.name, micros, allowed ? "yes" : "no");
    }
    return 0;
}
