#!/usr/bin/env bash
# Crawls a generated site of many pages, served by nginx on loopback, with KSW (robots.txt and link
# checking on) and with wget2 (--spider -r), in the same run, and prints pages per second and peak
# memory of each side by side.
#   bench/crawl_vs_wget2.sh [pages] [build folder]     defaults: 10000 build
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/common.sh"

pages="${1:-10000}"
build="${2:-build}"
engine="$KESTROW_ROOT/$build/app/KSW"
[ -x "$engine" ] || { echo "No engine at $engine: build first (cmake --preset default && cmake --build build)" >&2; exit 1; }
ensure_packages nginx wget2 time gawk curl

work="$(mktemp -d)"
nginx_pid=""
cleanup() {
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The site: pages in folders of 100, each linking to 20 others, an image, and now and then a page that
# does not exist. robots.txt keeps crawlers out of one folder.
chmod 755 "$work"
mkdir -p "$work/site"
gawk -v pages="$pages" -v root="$work/site" 'BEGIN {
    srand(7)
    for (p = 0; p < pages; p++) {
        dir = root "/d" int(p / 100)
        if (p % 100 == 0) system("mkdir -p " dir)
        file = dir "/p" p ".html"
        printf "<!DOCTYPE html><html><head><title>Bench | Page %d</title></head><body><h1>Page %d</h1>\n", p, p > file
        printf "<p>Generated text for page %d. Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>\n", p > file
        printf "<a href=\"/d%d/p%d.html\">next</a>\n", int((p + 1) % pages / 100), (p + 1) % pages > file
        for (l = 0; l < 20; l++) {
            t = int(rand() * pages)
            printf "<a href=\"/d%d/p%d.html\">Page %d</a>\n", int(t / 100), t, t > file
        }
        if (p % 50 == 0) printf "<a href=\"/missing/%d.html\">gone</a>\n", p > file
        printf "<img src=\"/logo.png\" alt=\"logo\"></body></html>\n" > file
        close(file)
    }
    printf "<html><head><title>Bench | Home</title></head><body><a href=\"/d0/p0.html\">start</a></body></html>\n" > (root "/index.html")
}'
printf 'User-agent: *\nDisallow: /d1/\n' > "$work/site/robots.txt"
printf 'PNG' > "$work/site/logo.png"

# nginx: one server per crawler, each with its own access log.
port_ksw=18431
port_wget=18432
mkdir -p "$work/nginx"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
    include /etc/nginx/mime.types;
    client_body_temp_path $work/nginx;
    proxy_temp_path $work/nginx;
    fastcgi_temp_path $work/nginx;
    uwsgi_temp_path $work/nginx;
    scgi_temp_path $work/nginx;
    keepalive_requests 100000;
    # Generated pages share sizes and times, so their ETags would repeat; wget2 skips pages with an ETag
    # it has seen.
    etag off;
    server { listen 127.0.0.1:$port_ksw; root $work/site; access_log $work/nginx/ksw.log; }
    server { listen 127.0.0.1:$port_wget; root $work/site; access_log $work/nginx/wget2.log; }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port_wget/robots.txt" && break
    sleep 0.1
done

# KSW: a project with robots.txt, meta tags and both kinds of link checks on.
mkdir -p "$work/app"
printf '#Kestrow 3.2\r\n#bench\r\n[ProjectName] = bench\r\n[StartURL] = http://127.0.0.1:%s/\r\n[BaseURL] = \r\n[IgnoreURLsString] = \r\n[UseURLQueryStrings] = no\r\n[CaseSensitiveServer] = no\r\n[CheckSiteInternalLinks] = yes\r\n[CheckSiteExternalLinks] = yes\r\n[UseRobotsMetaTag] = yes\r\n[UseRobotsTextFile] = yes\r\n[HTMLHelpOutput] = no\r\n[CreateJavaScriptSearchFacility] = no\r\n[UserAgent] = Kestrow 3.2\r\n[OutputDir] = Reports/bench\r\n[Verbose] = no\r\n[LogFileDir] = Logs\r\n[CreateLogFile] = yes\r\n[InfoStoreDir] = InformationStores\r\n[SaveFrameSets] = yes\r\n' \
    "$port_ksw" > "$work/app/bench.ini"

measure() { # measure <name> <folder> <command...>: prints seconds and peak KiB
    local name="$1" folder="$2"
    shift 2
    (cd "$folder" && /usr/bin/time -f "%e %M" -o "$work/$name.time" "$@" >"$work/$name.out" 2>&1) || true
    cat "$work/$name.time" | tail -1
}

# shellcheck disable=SC2086 # KSW_ARGS: further engine options, such as --connections-per-host=8
read -r ksw_seconds ksw_kib < <(measure ksw "$work/app" "$engine" --c=bench.ini --quiet ${KSW_ARGS:-})
mkdir -p "$work/wget2"
read -r wget_seconds wget_kib < <(measure wget2 "$work/wget2" wget2 --spider -r -l inf -nd --no-parent -q \
    "http://127.0.0.1:$port_wget/")

# Pages: distinct targets fetched whole with a 200 answer (wget2's spider asks HEAD first, then GET).
pages_of() { grep '"GET [^"]*" 200 ' "$1" | gawk '{ print $7 }' | sort -u | wc -l; }
ksw_pages=$(pages_of "$work/nginx/ksw.log")
wget_pages=$(pages_of "$work/nginx/wget2.log")
ksw_requests=$(wc -l < "$work/nginx/ksw.log")
wget_requests=$(wc -l < "$work/nginx/wget2.log")
summary=$(grep -ao 'Crawl of project[^.]*\.' "$work/app/Logs/"*.log || echo "no summary: the crawl did not complete")

echo "Site: $pages generated pages on nginx (127.0.0.1), robots.txt excludes /d1/"
echo "KSW log: $summary"
printf '%-6s %10s %10s %10s %12s %14s\n' tool requests pages seconds "pages/s" "peak memory"
row() {
    printf '%-6s %10s %10s %10s %12s %11s MiB\n' "$1" "$2" "$3" "$4" \
        "$(gawk -v n="$3" -v s="$4" 'BEGIN { printf "%.0f", (s > 0 ? n / s : 0) }')" \
        "$(gawk -v k="$5" 'BEGIN { printf "%.1f", k / 1024 }')"
}
row KSW "$ksw_requests" "$ksw_pages" "$ksw_seconds" "$ksw_kib"
row wget2 "$wget_requests" "$wget_pages" "$wget_seconds" "$wget_kib"
