#!/usr/bin/env bash
# What the crawl's checkpoints cost: Debian's python3.11 and postgresql-15 HTML documentation and a
# generated site, served by nginx on loopback and, with --rtt, behind a relay that adds a round trip
# (bench/lib/delay_relay.py). Each site is crawled by KSW with checkpoints as they are by default
# (every 10 s, at a stop and when nothing is left to ask) and every 0.5 s, alternating; the table gives
# the median crawl time of each, the checkpoints taken and the time they took (from the log's
# "Checkpoints:" line), the share of the crawl's time they took, and the size of the last one.
#   bench/crawl_checkpoint.sh [--runs N] [--pages N] [--rtt ms] [--build folder]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/common.sh"
source "$KESTROW_ROOT/bench/lib/crawl_bench.sh"

runs=3
pages=10000
rtt=0
build=build
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs="$2"; shift ;;
    --pages) pages="$2"; shift ;;
    --rtt) rtt="$2"; shift ;;
    --build) build="$2"; shift ;;
    *) echo "usage: $0 [--runs N] [--pages N] [--rtt ms] [--build folder]" >&2; exit 2 ;;
    esac
    shift
done
case "$build" in /*) ;; *) build="$KESTROW_ROOT/$build" ;; esac
engine="$build/app/KSW"
[ -x "$engine" ] || { echo "No engine at $engine: build first" >&2; exit 1; }
ensure_packages nginx time gawk curl python3 python3.11-doc postgresql-doc-15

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
generate_site "$pages" "$BENCH_WORK/gen$pages"
sites+=("generated-$pages=$BENCH_WORK/gen$pages")
start_nginx "${sites[@]}"

median() { sort -g | gawk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-16s %-8s %8s %6s %9s %7s %9s\n' site every "crawl s" taken "ckpt s" share "last KiB"
for i in "${!sites[@]}"; do
    name="${sites[$i]%%=*}"
    port=$(site_port "$i" ksw)
    if [ "$rtt" != 0 ]; then
        start_relay "$port" "$rtt" $((port + 300))
        port=$((port + 300))
    fi
    folder="$BENCH_WORK/run-$name"
    mkdir -p "$folder"
    write_project "$folder/bench.ini" "http://127.0.0.1:$port/"
    declare -A times=() taken=() spent=() size=()
    for run in $(seq "$runs"); do
        for every in 10 0.5; do
            line=$(timed "$BENCH_WORK/$name-$every-$run" "$folder" "$engine" --c=bench.ini --quiet \
                --checkpoint-every="$every" ${KSW_ARGS:-})
            log=$(ls -t "$folder/Logs/"*.log | head -1)
            # None when the crawl was shorter than one interval.
            checkpoints=$( (grep -a 'Checkpoints: ' "$log" || echo "Checkpoints: 0 taken, 0 s - -") | tail -1 |
                sed 's/^[0-9:]*  //')
            times[$every]+="${line%% *} "
            taken[$every]+="$(echo "$checkpoints" | gawk '{ print $2 }') "
            spent[$every]+="$(echo "$checkpoints" | gawk '{ print $4 }') "
            size[$every]="$(echo "$checkpoints" | gawk '{ print $(NF - 1) }')"
            sleep 1 # a new log name for the next run
        done
    done
    for every in 10 0.5; do
        t=$(echo "${times[$every]}" | tr ' ' '\n' | grep . | median)
        n=$(echo "${taken[$every]}" | tr ' ' '\n' | grep . | median)
        s=$(echo "${spent[$every]}" | tr ' ' '\n' | grep . | median)
        share=$(gawk -v s="$s" -v t="$t" 'BEGIN { printf "%.1f%%", (t > 0 ? 100 * s / t : 0) }')
        printf '%-16s %-8s %8s %6s %9s %7s %9s\n' "$name" "$every s" "$t" "$n" "$s" "$share" "${size[$every]}"
    done
    unset times taken spent size
done
echo "KSW $(git -C "$KESTROW_ROOT" rev-parse --short HEAD), median of $runs runs, round trip $rtt ms;" \
    "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
