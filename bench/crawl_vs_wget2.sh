#!/usr/bin/env bash
# Crawls, in one run, Debian's python3.11 and postgresql-15 HTML documentation and generated sites,
# each served by nginx on loopback, with KSW (robots.txt, meta tags and internal link checks on) and
# with wget2 (--spider -r -l inf --no-parent --robots=on), and prints pages per second, peak memory
# (GNU time's max RSS) and the ratio side by side, and how peak memory grows per distinct URL from
# the 10,000-page to the 100,000-page site.
#   bench/crawl_vs_wget2.sh [--large] [--anchors N] [--runs N] [--pages N] [--build folder]
#     --large     also the generated 100,000-page site (about a minute more)
#     --anchors N also a generated site of N pages with 200 ids each, linked by #fragments
#     --runs N    crawls of each site by each tool; the fastest is shown (default 3; 1 for 100,000 pages)
#     --pages N   pages of the smaller generated site (default 10000)
#   KSW_ARGS: further engine options, such as --connections-per-host=8
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/common.sh"
source "$KESTROW_ROOT/bench/lib/crawl_bench.sh"

large=no
anchors=0
runs=3
pages=10000
build=build
while [ $# -gt 0 ]; do
    case "$1" in
    --large) large=yes ;;
    --anchors) anchors="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --pages) pages="$2"; shift ;;
    --build) build="$2"; shift ;;
    *) echo "usage: $0 [--large] [--anchors N] [--runs N] [--pages N] [--build folder]" >&2; exit 2 ;;
    esac
    shift
done
case "$build" in /*) ;; *) build="$KESTROW_ROOT/$build" ;; esac
engine="$build/app/KSW"
[ -x "$engine" ] || { echo "No engine at $engine: build first (cmake --preset default && cmake --build build)" >&2; exit 1; }
ensure_packages nginx wget2 time gawk curl python3.11-doc postgresql-doc-15

BENCH_WORK="$(mktemp -d)"
cleanup() {
    stop_nginx
    rm -rf "$BENCH_WORK"
}
trap cleanup EXIT
chmod 755 "$BENCH_WORK"

# name=folder of each site, in the order of the table.
sites=("python-doc=/usr/share/doc/python3.11/html" "postgresql-doc=/usr/share/doc/postgresql-doc-15/html")
echo "Generating the sites..."
generate_site "$pages" "$BENCH_WORK/gen$pages"
sites+=("generated-$pages=$BENCH_WORK/gen$pages")
if [ "$large" = yes ]; then
    generate_site 100000 "$BENCH_WORK/gen100000"
    sites+=("generated-100000=$BENCH_WORK/gen100000")
fi
if [ "$anchors" -gt 0 ]; then
    generate_anchor_site "$anchors" "$BENCH_WORK/anchors$anchors"
    sites+=("anchors-$anchors=$BENCH_WORK/anchors$anchors")
fi
start_nginx "${sites[@]}"

# crawl <index> <name> <tool> <runs>: the fastest of the runs, as "seconds KiB CPU-seconds"; the access log of
# that tool's server is left holding its last run.
crawl() {
    local index="$1" name="$2" tool="$3" count="$4" port folder best="" line run
    port=$(site_port "$index" "$tool")
    folder="$BENCH_WORK/run/$name.$tool"
    for ((run = 0; run < count; run++)); do
        rm -rf "$folder"
        mkdir -p "$folder"
        : > "$BENCH_WORK/nginx/$name.$tool.log"
        if [ "$tool" = ksw ]; then
            write_project "$folder/bench.ini" "http://127.0.0.1:$port/"
            # shellcheck disable=SC2086 # KSW_ARGS holds separate options
            line=$(timed "$folder/../$name.$tool" "$folder" "$engine" --c=bench.ini --quiet ${KSW_ARGS:-})
            grep -aq 'Crawl of project' "$folder/Logs/"*.log 2>/dev/null ||
                echo "warning: KSW did not complete on $name (see $folder)" >&2
        else
            line=$(timed "$folder/../$name.$tool" "$folder" wget2 --spider -r -l inf -nd --no-parent --robots=on -q \
                "http://127.0.0.1:$port/")
        fi
        if [ -z "$best" ] || gawk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
            best="$line"
        fi
    done
    echo "$best"
}

rows=()
declare -A urls peak
index=0
for site in "${sites[@]}"; do
    name="${site%%=*}"
    count="$runs"
    [ "$name" = generated-100000 ] && count=1
    echo "Crawling $name..."
    read -r ksw_s ksw_kib ksw_cpu < <(crawl "$index" "$name" ksw "$count")
    read -r wget_s wget_kib wget_cpu < <(crawl "$index" "$name" wget2 "$count")
    ksw_log="$BENCH_WORK/nginx/$name.ksw.log"
    wget_log="$BENCH_WORK/nginx/$name.wget2.log"
    ksw_pages=$(log_pages "$ksw_log")
    wget_pages=$(log_pages "$wget_log")
    ksw_broken=$(log_broken "$ksw_log")
    wget_broken=$(log_broken "$wget_log")
    urls[$name.ksw]=$(log_urls "$ksw_log")
    urls[$name.wget2]=$(log_urls "$wget_log")
    peak[$name.ksw]=$ksw_kib
    peak[$name.wget2]=$wget_kib
    same="yes"
    [ "$ksw_pages" = "$wget_pages" ] && [ "$ksw_broken" = "$wget_broken" ] || same="NO"
    rows+=("$(gawk -v n="$name" -v kp="$ksw_pages" -v wp="$wget_pages" -v kb="$ksw_broken" -v wb="$wget_broken" \
        -v ks="$ksw_s" -v ws="$wget_s" -v kc="$ksw_cpu" -v wc="$wget_cpu" -v km="$ksw_kib" -v wm="$wget_kib" -v same="$same" \
        -v kr="$(log_requests "$ksw_log")" -v wr="$(log_requests "$wget_log")" 'BEGIN {
        kps = ks > 0 ? kp / ks : 0; wps = ws > 0 ? wp / ws : 0
        printf "%-17s %13s %9s %4s %15s %6.2f %7.2f %7.2f %7.2f %7.0f %9.0f %5.2f %7.1f %9.1f\n", n, kp "/" wp, kb "/" wb,
            same, kr "/" wr, ks, ws, kc, wc, kps, wps, (wps > 0 ? kps / wps : 0), km / 1024, wm / 1024 }')")
    index=$((index + 1))
done

echo
echo "KSW $(git -C "$KESTROW_ROOT" rev-parse --short HEAD) (${KSW_ARGS:-default options}) beside $(wget2 --version | head -1)," \
    "fastest of $runs runs, on nginx at 127.0.0.1"
printf "%-17s %13s %9s %4s %15s %6s %7s %7s %7s %7s %9s %5s %7s %9s\n" site "pages K/w" "404 K/w" same \
    "reqs K/w" "KSW s" "wget2 s" "KSW cpu" "wget cpu" "KSW p/s" "wget2 p/s" ratio "KSW MiB" "wget2 MiB"
printf '%s\n' "${rows[@]}"
echo "pages: distinct URLs answered 200 with text/html to a GET; 404: distinct URLs answered 404; s: elapsed;"
echo "cpu: user and system seconds; ratio: KSW's pages/s over wget2's; MiB: peak resident memory"
if [ "$large" = yes ]; then
    small="generated-$pages"
    for tool in ksw wget2; do
        gawk -v t="$tool" -v u1="${urls[$small.$tool]}" -v u2="${urls[generated-100000.$tool]}" \
            -v m1="${peak[$small.$tool]}" -v m2="${peak[generated-100000.$tool]}" 'BEGIN {
            printf "%-6s peak memory growth from %d to %d distinct URLs: %.0f bytes per URL\n", t, u1, u2,
                (u2 > u1 ? (m2 - m1) * 1024 / (u2 - u1) : 0) }'
    done
fi
