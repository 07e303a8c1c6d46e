#!/usr/bin/env bash
# The kill-and-resume differential at length: the engine crawls a generated site (redirects, broken
# links, fragments, robots.txt rules, a host that answers 429) and is killed with SIGKILL at random
# moments, up to four times a crawl, and resumed each time; every crawl's reports must equal those of
# a crawl that was never interrupted. Prints the kill points tried and the runs that resumed.
#   bench/resume_kills.sh [--rounds N] [--seed S] [--build folder]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/common.sh"

rounds=50
seed=$(date +%s)
build=build
while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) rounds="$2"; shift ;;
    --seed) seed="$2"; shift ;;
    --build) build="$2"; shift ;;
    *) echo "usage: $0 [--rounds N] [--seed S] [--build folder]" >&2; exit 2 ;;
    esac
    shift
done
case "$build" in /*) ;; *) build="$KESTROW_ROOT/$build" ;; esac
test="$build/tests/crawler/tst_kswresume"
[ -x "$test" ] || { echo "No test at $test: build first" >&2; exit 1; }
KESTROW_RESUME_ROUNDS="$rounds" KESTROW_RESUME_SEED="$seed" \
    "$test" killedAtRandomMomentsEndsAsUninterrupted -maxwarnings 0 2>&1 | grep -E '^(PASS|FAIL|QINFO|   )'
