#!/usr/bin/env bash
# What remembering good external answers saves: a generated site of N pages (served by nginx on
# loopback) whose pages link to M distinct external URLs on a server that pauses before every answer,
# crawled twice by KSW with external links checked. The first run asks every external link; the second
# takes their answers from the project's memory. Prints both times and the external requests each made.
#   bench/crawl_remember.sh [--pages N] [--external M] [--pause ms] [--build folder]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/common.sh"
source "$KESTROW_ROOT/bench/lib/crawl_bench.sh"

pages=2000
external=2000
pause=200
build=build
while [ $# -gt 0 ]; do
    case "$1" in
    --pages) pages="$2"; shift ;;
    --external) external="$2"; shift ;;
    --pause) pause="$2"; shift ;;
    --build) build="$2"; shift ;;
    *) echo "usage: $0 [--pages N] [--external M] [--pause ms] [--build folder]" >&2; exit 2 ;;
    esac
    shift
done
case "$build" in /*) ;; *) build="$KESTROW_ROOT/$build" ;; esac
engine="$build/app/KSW"
[ -x "$engine" ] || { echo "No engine at $engine: build first" >&2; exit 1; }
ensure_packages nginx time gawk curl python3

BENCH_WORK="$(mktemp -d)"
slow_pid=""
cleanup() {
    [ -n "$slow_pid" ] && kill "$slow_pid" 2>/dev/null || true
    stop_nginx
    rm -rf "$BENCH_WORK"
}
trap cleanup EXIT
chmod 755 "$BENCH_WORK"

# The far server: another loopback address, so that its links are external to the site.
far="127.0.0.2:18630"
python3 "$KESTROW_ROOT/bench/lib/slow_server.py" 127.0.0.2 18630 "$pause" &
slow_pid=$!
generate_site "$pages" "$BENCH_WORK/site"
# Each page links to 5 of the external URLs.
gawk -v pages="$pages" -v external="$external" -v far="$far" -v root="$BENCH_WORK/site" 'BEGIN {
    srand(5)
    for (p = 0; p < pages; p++) {
        file = root "/d" int(p / 100) "/p" p ".html"
        line = ""
        for (l = 0; l < 5; l++)
            line = line "<a href=\"http://" far "/ext/" int(rand() * external) "\">far</a>\n"
        print line >> file
        close(file)
    }
}'
start_nginx "site=$BENCH_WORK/site"
for _ in $(seq 50); do curl -s -o /dev/null "http://$far/" && break; sleep 0.1; done

folder="$BENCH_WORK/run"
mkdir -p "$folder"
write_project "$folder/bench.ini" "http://127.0.0.1:18431/"
sed -i 's/\[CheckSiteExternalLinks\] = no/[CheckSiteExternalLinks] = yes/' "$folder/bench.ini"
for run in first second; do
    line=$(timed "$BENCH_WORK/$run" "$folder" "$engine" --c=bench.ini --quiet ${KSW_ARGS:-})
    log=$(ls -t "$folder/Logs/"*.log | head -1)
    remembered=$( (grep -aho '[0-9]* external links were answered from memory' "$log" || true) | gawk '{print $1}')
    checked=$(grep -a 'links checked' "$log" | tail -1 | sed 's/^[0-9:]*  //' || true)
    printf '%-7s run: %6.2f s  %s; answered from memory: %s\n' "$run" "${line%% *}" "$checked" "${remembered:-0}"
    sleep 1 # a new log name for the next run
done
echo "KSW $(git -C "$KESTROW_ROOT" rev-parse --short HEAD): $pages pages on nginx, $external external URLs on a server" \
    "that pauses $pause ms before each answer"
