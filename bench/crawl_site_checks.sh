#!/usr/bin/env bash
# What the site checks cost and find: Debian's python3.11 and postgresql-15 HTML documentation, served
# by nginx on loopback (with --rtt, behind a relay that adds a round trip; with --https, over HTTPS
# from an nginx of its own with a certificate made here). Each site is crawled by KSW with every site
# check on (the defaults: sitemaps, mixed content, soft 404s, canonicals) and with every one off,
# alternating: the crawl time, CPU time, peak memory, pages crawled and requests made (the main page's
# "Requests made"). Then the log's "Sitemaps:" and "Site checks:" lines of a run with the checks on,
# which say what they found. With --with-sitemap, each site is a copy that gains a /sitemap.xml listing
# every one of its HTML files, as a site's generator would write it: the sitemap's cost, and the pages
# of the documentation that no page links to (orphans).
#   bench/crawl_site_checks.sh [--runs N] [--rtt ms] [--https] [--with-sitemap] [--build folder]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/common.sh"
source "$KESTROW_ROOT/bench/lib/crawl_bench.sh"

runs=5
rtt=0
https=no
with_sitemap=no
build=build
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs="$2"; shift ;;
    --rtt) rtt="$2"; shift ;;
    --https) https=yes ;;
    --with-sitemap) with_sitemap=yes ;;
    --build) build="$2"; shift ;;
    *) echo "usage: $0 [--runs N] [--rtt ms] [--https] [--with-sitemap] [--build folder]" >&2; exit 2 ;;
    esac
    shift
done
case "$build" in /*) ;; *) build="$KESTROW_ROOT/$build" ;; esac
engine="$build/app/KSW"
[ -x "$engine" ] || { echo "No engine at $engine: build first" >&2; exit 1; }
ensure_packages nginx time gawk curl python3 openssl python3.11-doc postgresql-doc-15

BENCH_WORK="$(mktemp -d)"
relays=()
tls_pid=""
cleanup() {
    [ ${#relays[@]} -gt 0 ] && kill "${relays[@]}" 2>/dev/null || true
    [ -n "$tls_pid" ] && kill "$tls_pid" 2>/dev/null || true
    stop_nginx
    rm -rf "$BENCH_WORK"
}
trap cleanup EXIT
chmod 755 "$BENCH_WORK"

sites=("python-doc=/usr/share/doc/python3.11/html" "postgresql-doc=/usr/share/doc/postgresql-doc-15/html")
if [ "$with_sitemap" = yes ]; then
    for i in "${!sites[@]}"; do
        mkdir -p "$BENCH_WORK/sites"
        cp -rL "${sites[$i]#*=}" "$BENCH_WORK/sites/${sites[$i]%%=*}"
        chmod -R a+rX "$BENCH_WORK/sites"
        sites[$i]="${sites[$i]%%=*}=$BENCH_WORK/sites/${sites[$i]%%=*}"
    done
fi
start_nginx "${sites[@]}"
scheme=http
ca_option=()
if [ "$https" = yes ]; then
    # The same sites over HTTPS (HTTP/2 offered), on ports 18531 + 2i, from a second nginx.
    mkdir -p "$BENCH_WORK/tls"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$BENCH_WORK/tls/key.pem" -out "$BENCH_WORK/tls/cert.pem" \
        -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
    {
        echo "worker_processes 1; daemon off; pid $BENCH_WORK/tls/nginx.pid; error_log $BENCH_WORK/tls/error.log;"
        echo "events { worker_connections 512; }"
        echo "http { include /etc/nginx/mime.types; access_log off; keepalive_requests 1000000;"
        for t in client_body proxy fastcgi uwsgi scgi; do echo "${t}_temp_path $BENCH_WORK/tls;"; done
        for i in "${!sites[@]}"; do
            echo "server { listen 127.0.0.1:$((18531 + 2 * i)) ssl http2; root ${sites[$i]#*=};" \
                "ssl_certificate $BENCH_WORK/tls/cert.pem; ssl_certificate_key $BENCH_WORK/tls/key.pem; }"
        done
        echo "}"
    } > "$BENCH_WORK/tls/nginx.conf"
    nginx -c "$BENCH_WORK/tls/nginx.conf" -p "$BENCH_WORK/tls" &
    tls_pid=$!
    for _ in $(seq 50); do curl -sk -o /dev/null "https://127.0.0.1:18531/" && break; sleep 0.1; done
    scheme=https
    ca_option=(--ca-certificate="$BENCH_WORK/tls/cert.pem")
fi

median() { sort -g | gawk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The engine's port for site i, behind a relay when a round trip is asked for.
declare -A ports
start_port() {
    local port
    if [ "$https" = yes ]; then port=$((18531 + 2 * $1)); else port=$(site_port "$1" ksw); fi
    if [ "$rtt" != 0 ]; then
        start_relay "$port" "$rtt" $((port + 300))
        port=$((port + 300))
    fi
    ports[$1]=$port
}
# From the newest log and the main page of a folder: pages crawled and requests made.
counts_of() {
    local log
    log=$(ls -t "$1/Logs/"*.log | head -1)
    local pages requests
    pages=$(grep -a -o '[0-9]* pages crawled' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
    requests=$(grep -a -o '<tr><th>Requests made</th><td class="u">[0-9]*' "$1/Reports/bench/default.htm" |
        grep -o '[0-9]*$' || echo 0)
    echo "$pages $requests"
}

for i in "${!sites[@]}"; do
    start_port "$i"
    if [ "$with_sitemap" = yes ]; then
        root="${sites[$i]#*=}"
        {
            echo '<?xml version="1.0" encoding="UTF-8"?>'
            echo '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">'
            (cd "$root" && find . -name '*.html' | sort | sed "s|^\./\(.*\)|<url><loc>$scheme://127.0.0.1:${ports[$i]}/\1</loc></url>|")
            echo '</urlset>'
        } > "$root/sitemap.xml"
    fi
done
off=(--no-sitemaps --mixed-content-check=no --soft-404-check=no --canonical-check=no)

echo "site checks on and off ($scheme, median of $runs runs)"
printf '%-16s %-6s %8s %9s %9s %7s %9s\n' site checks "crawl s" "cpu s" "peak MiB" pages requests
declare -A found
for i in "${!sites[@]}"; do
    name="${sites[$i]%%=*}"
    folder="$BENCH_WORK/run-$name"
    mkdir -p "$folder"
    write_project "$folder/bench.ini" "$scheme://127.0.0.1:${ports[$i]}/"
    declare -A times=() cpus=() counts=() peaks=()
    for run in $(seq "$runs"); do
        for mode in on off; do
            arguments=()
            [ "$mode" = off ] && arguments=("${off[@]}")
            line=$(timed "$BENCH_WORK/$name-$mode-$run" "$folder" "$engine" --c=bench.ini --quiet \
                "${ca_option[@]}" "${arguments[@]}" ${KSW_ARGS:-})
            times[$mode]+="$(echo "$line" | gawk '{ print $1 }') "
            cpus[$mode]+="$(echo "$line" | gawk '{ print $3 }') "
            peaks[$mode]+="$(echo "$line" | gawk '{ print int($2 / 1024) }') "
            counts[$mode]="$(counts_of "$folder")"
            if [ "$mode" = on ]; then
                log=$(ls -t "$folder/Logs/"*.log | head -1)
                found[$name]="$(grep -a -E 'Sitemaps: |Site checks: ' "$log" | cut -c11-)"
            fi
            sleep 1 # a new log name for the next run
        done
    done
    for mode in on off; do
        t=$(echo "${times[$mode]}" | tr ' ' '\n' | grep . | median)
        c=$(echo "${cpus[$mode]}" | tr ' ' '\n' | grep . | median)
        m=$(echo "${peaks[$mode]}" | tr ' ' '\n' | grep . | median)
        read -r pages requests <<<"${counts[$mode]}"
        printf '%-16s %-6s %8s %9s %9s %7s %9s\n' "$name" "$mode" "$t" "$c" "$m" "$pages" "$requests"
    done
    unset times cpus counts peaks
done
echo
for i in "${!sites[@]}"; do
    name="${sites[$i]%%=*}"
    echo "$name, checks on:"
    echo "${found[$name]}" | sed 's/^/  /'
done
echo "KSW $(git -C "$KESTROW_ROOT" rev-parse --short HEAD), round trip $rtt ms, $scheme;" \
    "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
