# Shared by the crawl benchmarks: the generated site, one nginx serving every site on loopback, the
# KSW project file, timed runs, and the counts read from nginx's access logs.
# The caller sets BENCH_WORK (a scratch folder) before it calls these.

# generate_site <pages> <folder>: pages in folders of 100, each linking to the next and to 20 others,
# with an image, and now and then a page that does not exist; robots.txt keeps crawlers out of /d1/.
generate_site() {
    local pages="$1" root="$2"
    mkdir -p "$root"
    gawk -v pages="$pages" -v root="$root" 'BEGIN {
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
    printf 'User-agent: *\nDisallow: /d1/\n' > "$root/robots.txt"
    printf 'PNG' > "$root/logo.png"
}

# generate_anchor_site <pages> <folder>: pages as documentation sites write them, every heading and
# item with an id (200 a page), each page linking to the next, to 20 others at one of their ids, and
# to 10 of its own ids; one link in 25 names an id its page lacks (a missing anchor).
generate_anchor_site() {
    local pages="$1" root="$2"
    mkdir -p "$root"
    gawk -v pages="$pages" -v root="$root" 'BEGIN {
        srand(11)
        for (p = 0; p < pages; p++) {
            dir = root "/a" int(p / 100)
            if (p % 100 == 0) system("mkdir -p " dir)
            file = dir "/p" p ".html"
            printf "<!DOCTYPE html><html><head><title>Anchors | Page %d</title></head><body><h1 id=\"top\">Page %d</h1>\n", p, p > file
            printf "<a href=\"/a%d/p%d.html\">next</a>\n", int((p + 1) % pages / 100), (p + 1) % pages > file
            for (l = 0; l < 20; l++) {
                t = int(rand() * pages)
                id = (l % 25 == 24) ? "gone" : "item-" int(rand() * 200)
                printf "<a href=\"/a%d/p%d.html#%s\">Page %d</a>\n", int(t / 100), t, id, t > file
            }
            for (l = 0; l < 10; l++)
                printf "<a href=\"#item-%d\">item</a>\n", int(rand() * 200) > file
            for (i = 0; i < 200; i++)
                printf "<h3 id=\"item-%d\">Item %d of page %d</h3><p>What item %d does.</p>\n", i, i, p, i > file
            printf "</body></html>\n" > file
            close(file)
        }
        printf "<html><head><title>Anchors | Home</title></head><body><a href=\"/a0/p0.html\">start</a></body></html>\n" > (root "/index.html")
    }'
}

# start_nginx <site>...: each site is name=folder; site i is served to KSW on port 18431 + 2i and to
# wget2 on the next port, each server with its own access log, BENCH_WORK/nginx/<name>.<tool>.log.
BENCH_NGINX_PID=""
start_nginx() {
    local conf="$BENCH_WORK/nginx/nginx.conf" port=18431 site name root tool
    mkdir -p "$BENCH_WORK/nginx"
    {
        cat <<CONF
worker_processes 1;
daemon off;
pid $BENCH_WORK/nginx/nginx.pid;
error_log $BENCH_WORK/nginx/error.log;
events { worker_connections 512; }
http {
    include /etc/nginx/mime.types;
    client_body_temp_path $BENCH_WORK/nginx;
    proxy_temp_path $BENCH_WORK/nginx;
    fastcgi_temp_path $BENCH_WORK/nginx;
    uwsgi_temp_path $BENCH_WORK/nginx;
    scgi_temp_path $BENCH_WORK/nginx;
    keepalive_requests 1000000;
    # Generated pages share sizes and times, so their ETags would repeat; wget2 skips pages with an ETag
    # it has seen.
    etag off;
    # gzip stays off, as in nginx's own default: both crawlers get the bytes as they are on disk.
    log_format bench '\$request_method \$request_uri \$status \$sent_http_content_type';
CONF
        for site in "$@"; do
            name="${site%%=*}"
            root="${site#*=}"
            for tool in ksw wget2; do
                echo "    server { listen 127.0.0.1:$port; root $root; access_log $BENCH_WORK/nginx/$name.$tool.log bench; }"
                port=$((port + 1))
            done
        done
        echo "}"
    } > "$conf"
    nginx -c "$conf" -p "$BENCH_WORK/nginx" &
    BENCH_NGINX_PID=$!
    for _ in $(seq 50); do
        curl -s -o /dev/null "http://127.0.0.1:18431/" && return 0
        sleep 0.1
    done
    echo "nginx did not start: $(cat "$BENCH_WORK/nginx/error.log")" >&2
    return 1
}

stop_nginx() {
    [ -n "$BENCH_NGINX_PID" ] && kill "$BENCH_NGINX_PID" 2>/dev/null || true
    BENCH_NGINX_PID=""
}

# site_port <index> <tool>: the port that serves site <index> (from 0) to ksw or wget2.
site_port() {
    if [ "$2" = wget2 ]; then echo $((18432 + 2 * $1)); else echo $((18431 + 2 * $1)); fi
}

# start_relay <port> <round trip ms> <relay port>: a relay (delay_relay.py) on <relay port> that holds
# what passes to and from <port> for half the round trip each way, added to the caller's relays array
# for its clean-up; returns once the relay listens. Call it in the script's own shell: inside $( ), the
# substitution would wait for the relay to end.
start_relay() {
    python3 "$KESTROW_ROOT/bench/lib/delay_relay.py" "$3" "$1" "$2" > /dev/null 2>&1 &
    relays+=($!)
    for _ in $(seq 50); do
        (exec 3<> "/dev/tcp/127.0.0.1/$3") 2>/dev/null && return 0
        sleep 0.1
    done
    echo "the relay on port $3 did not start" >&2
    return 1
}

# write_project <file> <start URL>: a project as the job manager writes it, with robots.txt, meta tags
# and internal link checks on. External links are not checked: wget2 stays on the site's host too.
# Verbose is off so that the log does not list every URL.
write_project() {
    printf '#Kestrow 3.2\r\n#bench\r\n[ProjectName] = bench\r\n[StartURL] = %s\r\n[BaseURL] = \r\n[IgnoreURLsString] = \r\n[UseURLQueryStrings] = no\r\n[CaseSensitiveServer] = no\r\n[CheckSiteInternalLinks] = yes\r\n[CheckSiteExternalLinks] = no\r\n[UseRobotsMetaTag] = yes\r\n[UseRobotsTextFile] = yes\r\n[HTMLHelpOutput] = no\r\n[CreateJavaScriptSearchFacility] = no\r\n[UserAgent] = Kestrow 3.2\r\n[OutputDir] = Reports/bench\r\n[Verbose] = no\r\n[LogFileDir] = Logs\r\n[CreateLogFile] = yes\r\n[InfoStoreDir] = InformationStores\r\n[SaveFrameSets] = yes\r\n' \
        "$2" > "$1"
}

# timed <out prefix> <folder> <command...>: runs the command in the folder under GNU time; prints the
# elapsed seconds, the peak resident memory in KiB and the CPU seconds (user and system), which tell more
# than the elapsed time on a machine that other work shares.
timed() {
    local out="$1" folder="$2"
    shift 2
    (cd "$folder" && /usr/bin/time -f "%e %M %U %S" -o "$out.time" "$@" >"$out.out" 2>&1) || true
    tail -1 "$out.time" | gawk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }'
}

# Counts from an access log (method, request URI, status, content type), each of distinct URIs:
log_pages() { gawk '$1 == "GET" && $3 == 200 && $4 ~ /^text\/html/ { print $2 }' "$1" | sort -u | wc -l; }
# log_broken counts links only: KSW's own asks for /sitemap.xml and for its two addresses that cannot
# exist (the soft-404 probes) are left out, as no page links to them.
log_broken() {
    gawk '$3 == 404 && $2 != "/sitemap.xml" && $2 !~ /^\/[0-9a-f]{24}\.html$/ &&
        $2 !~ /^\/[0-9a-f]{16}\/[0-9a-f]{16}\.html$/ { print $2 }' "$1" | sort -u | wc -l
}
log_urls() { gawk '{ print $2 }' "$1" | sort -u | wc -l; }
log_requests() { wc -l < "$1"; }
