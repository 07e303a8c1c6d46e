#!/usr/bin/env bash
# What rendering pages built by script costs: Debian's python3.11 and postgresql-15 HTML documentation,
# served by nginx on loopback (and, with --rtt, behind a relay that adds a round trip). Each site is
# crawled by KSW with render-javascript never and auto, alternating: the crawl time, the pages crawled
# and the pages rendered (the log's "Rendered with JavaScript:" line). Then the python documentation
# is crawled with render-javascript always at 1 to 4 pages rendered at once (--at-once "2 3" for some):
# crawl time, pages a second, the largest process's peak resident memory (GNU time: a browser process
# here) and the browser's processes together (proportional set sizes, from the log).
# --always-runs 0 leaves the second part out.
#   bench/crawl_render.sh [--runs N] [--rtt ms] [--build folder] [--always-runs N] [--at-once "1 2 3 4"]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/common.sh"
source "$KESTROW_ROOT/bench/lib/crawl_bench.sh"

runs=3
always_runs=1
at_once="1 2 3 4"
rtt=0
build=build
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs="$2"; shift ;;
    --always-runs) always_runs="$2"; shift ;;
    --at-once) at_once="$2"; shift ;;
    --rtt) rtt="$2"; shift ;;
    --build) build="$2"; shift ;;
    *) echo "usage: $0 [--runs N] [--rtt ms] [--build folder] [--always-runs N] [--at-once \"1 2 3 4\"]" >&2; exit 2 ;;
    esac
    shift
done
case "$build" in /*) ;; *) build="$KESTROW_ROOT/$build" ;; esac
engine="$build/app/KSW"
[ -x "$engine" ] || { echo "No engine at $engine: build first" >&2; exit 1; }
ensure_packages nginx time gawk curl python3 python3.11-doc postgresql-doc-15 chromium

BENCH_WORK="$(mktemp -d)"
relays=()
cleanup() {
    [ ${#relays[@]} -gt 0 ] && kill "${relays[@]}" 2>/dev/null || true
    stop_nginx
    rm -rf "$BENCH_WORK"
}
trap cleanup EXIT
chmod 755 "$BENCH_WORK"

sites=("python-doc=/usr/share/doc/python3.11/html" "postgresql-doc=/usr/share/doc/postgresql-doc-15/html")
start_nginx "${sites[@]}"

median() { sort -g | gawk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The engine's port for site i, behind a relay when a round trip is asked for.
declare -A ports
start_port() {
    local port
    port=$(site_port "$1" ksw)
    if [ "$rtt" != 0 ]; then
        start_relay "$port" "$rtt" $((port + 300))
        port=$((port + 300))
    fi
    ports[$1]=$port
}
# From the newest log of a folder: pages crawled, and the rendering line's numbers (rendered, not
# rendered, links found after, browser's peak MB).
log_counts() {
    local log
    log=$(ls -t "$1/Logs/"*.log | head -1)
    local pages
    pages=$( (grep -a -o 'Pages crawled: [0-9]*' "$log" || grep -a -o '[0-9]* pages crawled' "$log" || echo 0) |
        tail -1 | grep -o '[0-9]*')
    local rendering
    rendering=$( (grep -a 'Rendered with JavaScript: ' "$log" || echo "Rendered with JavaScript: 0 pages, 0 not rendered, 0 links found only after rendering; the browser's peak memory 0 MB") |
        tail -1 | sed 's/.*Rendered with JavaScript: //' | grep -o '[0-9]\+' | tr '\n' ' ')
    echo "$pages $rendering"
}

for i in "${!sites[@]}"; do
    start_port "$i"
done

echo "never and auto (median of $runs runs)"
printf '%-16s %-7s %8s %9s %9s %7s %9s\n' site render "crawl s" "cpu s" "peak MiB" pages rendered
for i in "${!sites[@]}"; do
    name="${sites[$i]%%=*}"
    folder="$BENCH_WORK/run-$name"
    mkdir -p "$folder"
    write_project "$folder/bench.ini" "http://127.0.0.1:${ports[$i]}/"
    declare -A times=() cpus=() counts=() peaks=()
    for run in $(seq "$runs"); do
        for mode in never auto; do
            line=$(timed "$BENCH_WORK/$name-$mode-$run" "$folder" "$engine" --c=bench.ini --quiet \
                --render-javascript="$mode" ${KSW_ARGS:-})
            times[$mode]+="$(echo "$line" | gawk '{ print $1 }') "
            cpus[$mode]+="$(echo "$line" | gawk '{ print $3 }') "
            peaks[$mode]+="$(echo "$line" | gawk '{ print int($2 / 1024) }') "
            counts[$mode]="$(log_counts "$folder")"
            sleep 1 # a new log name for the next run
        done
    done
    for mode in never auto; do
        t=$(echo "${times[$mode]}" | tr ' ' '\n' | grep . | median)
        c=$(echo "${cpus[$mode]}" | tr ' ' '\n' | grep . | median)
        m=$(echo "${peaks[$mode]}" | tr ' ' '\n' | grep . | median)
        read -r pages rendered _ <<<"${counts[$mode]}"
        printf '%-16s %-7s %8s %9s %9s %7s %9s\n' "$name" "$mode" "$t" "$c" "$m" "$pages" "$rendered"
    done
    unset times cpus counts peaks
done

[ "$always_runs" -gt 0 ] || at_once=""
[ -z "$at_once" ] || {
    echo
    echo "always on python-doc (median of $always_runs runs)"
    printf '%-8s %8s %9s %7s %9s %12s %9s %12s %10s\n' "at once" "crawl s" "cpu s" pages "pages/s" "not rendered" \
        "links+" "largest MiB" "browser MB"
}
folder="$BENCH_WORK/run-python-doc"
for pages_at_once in $at_once; do
    times="" cpus="" memory=""
    for run in $(seq "$always_runs"); do
        line=$(timed "$BENCH_WORK/always-$pages_at_once-$run" "$folder" "$engine" --c=bench.ini --quiet \
            --render-javascript=always --render-pages="$pages_at_once" ${KSW_ARGS:-})
        times+="$(echo "$line" | gawk '{ print $1 }') "
        cpus+="$(echo "$line" | gawk '{ print $3 }') "
        memory+="$(echo "$line" | gawk '{ print int($2 / 1024) }') "
        counts="$(log_counts "$folder")"
        sleep 1
    done
    t=$(echo "$times" | tr ' ' '\n' | grep . | median)
    c=$(echo "$cpus" | tr ' ' '\n' | grep . | median)
    m=$(echo "$memory" | tr ' ' '\n' | grep . | median)
    read -r pages rendered not_rendered links_after browser_mb <<<"$counts"
    rate=$(gawk -v p="$pages" -v t="$t" 'BEGIN { printf "%.1f", (t > 0 ? p / t : 0) }')
    printf '%-8s %8s %9s %7s %9s %12s %9s %12s %10s\n' "$pages_at_once" "$t" "$c" "$pages" "$rate" \
        "$not_rendered" "$links_after" "$m" "$browser_mb"
done
echo "KSW $(git -C "$KESTROW_ROOT" rev-parse --short HEAD), round trip $rtt ms;" \
    "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'); $(chromium --version 2>/dev/null || true)"
