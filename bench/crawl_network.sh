#!/usr/bin/env bash
# Crawls Debian's python3.11 and postgresql-15 HTML documentation served by nginx over plain HTTP/1.1
# and over HTTPS with HTTP/2 (a certificate authority made for the run and trusted by each tool for
# the run only), through a relay that holds each direction for half a round trip
# (bench/lib/delay_relay.py), at each round trip asked for. The tools: KSW with its defaults and with
# --connections-per-host=32, wget2 with its defaults and with --max-threads=16, and linkinator when
# LINKINATOR names its command (npm's linkinator). Runs alternate between the tools; each cell is the
# median of its runs, in wall seconds, and beside it the pages and broken targets that run found, as
# the server's log counts them (pages/broken).
#   bench/crawl_network.sh [--rtts "0 20 80"] [--runs N] [--sites "python postgresql"] [--build folder]
# At 0 ms the tools talk to nginx directly; what the relay costs shows in a row at 0 ms through it
# (--rtts "relay0").
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/common.sh"
source "$KESTROW_ROOT/bench/lib/crawl_bench.sh"

rtts="0 20 80"
runs=3
site_names="python postgresql"
build=build
while [ $# -gt 0 ]; do
    case "$1" in
    --rtts) rtts="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --sites) site_names="$2"; shift ;;
    --build) build="$2"; shift ;;
    *) echo "usage: $0 [--rtts \"0 20 80\"] [--runs N] [--sites \"python postgresql\"] [--build folder]" >&2; exit 2 ;;
    esac
    shift
done
case "$build" in /*) ;; *) build="$KESTROW_ROOT/$build" ;; esac
engine="$build/app/KSW"
[ -x "$engine" ] || { echo "No engine at $engine: build first" >&2; exit 1; }
ensure_packages nginx openssl wget2 time gawk python3 python3.11-doc postgresql-doc-15

BENCH_WORK="$(mktemp -d)"
relays=()
cleanup() {
    [ ${#relays[@]} -gt 0 ] && kill "${relays[@]}" 2>/dev/null || true
    [ -f "$BENCH_WORK/nginx.pid" ] && kill "$(cat "$BENCH_WORK/nginx.pid")" 2>/dev/null || true
    rm -rf "$BENCH_WORK"
}
trap cleanup EXIT
chmod 755 "$BENCH_WORK"

declare -A root=([python]=/usr/share/doc/python3.11/html [postgresql]=/usr/share/doc/postgresql-doc-15/html)
# Site i: plain HTTP on 18600 + 2i, HTTPS with HTTP/2 on the next port; relays 100 ports higher.
port_of() {
    local tls=0
    [ "$2" = https ] && tls=1
    echo $((18600 + 2 * $1 + tls))
}

ca="$BENCH_WORK/ca.pem"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$BENCH_WORK/key.pem" -out "$ca" -days 1 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 2>/dev/null
{
    cat <<CONF
worker_processes 1;
daemon off;
pid $BENCH_WORK/nginx.pid;
error_log $BENCH_WORK/error.log;
events { worker_connections 1024; }
http {
    include /etc/nginx/mime.types;
    client_body_temp_path $BENCH_WORK; proxy_temp_path $BENCH_WORK; fastcgi_temp_path $BENCH_WORK;
    uwsgi_temp_path $BENCH_WORK; scgi_temp_path $BENCH_WORK;
    keepalive_requests 1000000;
    etag off;
    log_format bench '\$request_method \$request_uri \$status \$sent_http_content_type';
CONF
    i=0
    for name in $site_names; do
        echo "    server { listen 127.0.0.1:$(port_of $i http); root ${root[$name]}; access_log $BENCH_WORK/$name.http.log bench; }"
        echo "    server { listen 127.0.0.1:$(port_of $i https) ssl http2; ssl_certificate $ca;" \
            "ssl_certificate_key $BENCH_WORK/key.pem; root ${root[$name]}; access_log $BENCH_WORK/$name.https.log bench; }"
        i=$((i + 1))
    done
    echo "}"
} > "$BENCH_WORK/nginx.conf"
nginx -c "$BENCH_WORK/nginx.conf" -p "$BENCH_WORK" &
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:18600/" && break; sleep 0.1; done

tools=(ksw ksw32 wget2 wget2-16)
[ -n "${LINKINATOR:-}" ] && tools+=(linkinator)

# run_tool <tool> <url> <log>: one crawl; prints "seconds pages/broken".
run_tool() {
    local tool=$1 url=$2 log=$3 folder="$BENCH_WORK/run" seconds
    rm -rf "$folder"
    mkdir -p "$folder"
    : > "$log"
    case "$tool" in
    ksw | ksw32)
        write_project "$folder/bench.ini" "$url"
        local extra=()
        [ "$tool" = ksw32 ] && extra=(--connections-per-host=32)
        seconds=$(timed "$folder/out" "$folder" "$engine" --c=bench.ini --quiet --ca-certificate="$ca" "${extra[@]}")
        grep -aq 'Crawl of project' "$folder/Logs/"*.log 2>/dev/null || echo "warning: KSW did not complete on $url" >&2
        ;;
    wget2 | wget2-16)
        local extra=()
        [ "$tool" = wget2-16 ] && extra=(--max-threads=16)
        seconds=$(timed "$folder/out" "$folder" wget2 --spider -r -l inf -nd --no-parent --robots=on -q \
            --ca-certificate="$ca" "${extra[@]}" "$url")
        ;;
    linkinator)
        # shellcheck disable=SC2086 # LINKINATOR may hold a command and its first arguments
        # linkinator follows only the links below the URL it is given, so it is given the site's root.
        seconds=$(NODE_EXTRA_CA_CERTS="$ca" timed "$folder/out" "$folder" $LINKINATOR "${url%index.html}" --recurse \
            --silent --skip '^(?!https?://127\.0\.0\.1)')
        ;;
    esac
    echo "${seconds%% *} $(log_pages "$log")/$(log_broken "$log")"
}

median() { printf '%s\n' "$@" | sort -g | gawk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

printf "%-11s %-5s %-6s" site proto rtt
for tool in "${tools[@]}"; do printf " %20s" "$tool"; done
echo
for rtt in $rtts; do
    delay=${rtt#relay}
    i=0
    for name in $site_names; do
        for scheme in http https; do
            port=$(port_of $i "$scheme")
            if [ "$rtt" != 0 ]; then
                start_relay "$port" "$delay" $((port + 100))
                port=$((port + 100))
            fi
            url="$scheme://127.0.0.1:$port/index.html"
            declare -A times=() found=()
            for ((run = 0; run < runs; run++)); do
                for tool in "${tools[@]}"; do
                    read -r seconds counts < <(run_tool "$tool" "$url" "$BENCH_WORK/$name.$scheme.log")
                    times[$tool]="${times[$tool]:-} $seconds"
                    found[$tool]=$counts
                done
            done
            printf "%-11s %-5s %-6s" "$name" "$scheme" "$rtt"
            for tool in "${tools[@]}"; do
                # shellcheck disable=SC2086 # the times are separate words
                printf " %10.2f %9s" "$(median ${times[$tool]})" "${found[$tool]}"
            done
            echo
            if [ "$rtt" != 0 ]; then
                kill "${relays[-1]}" 2>/dev/null || true
                unset 'relays[-1]'
            fi
            unset times found
        done
        i=$((i + 1))
    done
done
echo "wall seconds, median of $runs alternating runs; pages/broken: distinct URLs answered 200 with text/html to a GET,"
echo "and distinct URLs answered 404, from nginx's log of the last run; KSW $(git -C "$KESTROW_ROOT" rev-parse --short HEAD)"
