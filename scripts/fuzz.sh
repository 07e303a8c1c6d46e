#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time from its seed corpus and
# dictionary (fuzz/corpus/<target>/, fuzz/dict/<target>.dict; the differential page target shares the
# page target's). A crash stops the script with a
# non-zero status after printing the crashing input.
#   scripts/fuzz.sh [seconds per target] [target...]     defaults: 60, every target
# KESTROW_FUZZ_SEED fixes libFuzzer's seed: a run with it tries the same inputs in the same order, so a
# longer run on one machine covers what a shorter one tries on another. Unset, each run is new.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

seconds="${1:-60}"
shift || true

# The longest input each target is given: large enough for the faults each parser can have (pages
# deep or wide enough to matter, whole robots.txt files), small enough to keep runs quick.
declare -A max_len=(
    [fuzz_projectfile]=65536
    [fuzz_logsummary]=4096
    [fuzz_robotstxt]=65536
    [fuzz_crawlurl]=4096
    [fuzz_regex]=2048
    [fuzz_htmlpage]=1048576
    [fuzz_htmlreader_diff]=65536
    [fuzz_crawlsettings]=4096
    [fuzz_siteaccess]=8192
    [fuzz_checkpointheading]=512
    [fuzz_sitemap]=65536
)
# Targets that start from another target's seeds and dictionary.
declare -A seeds_of=(
    [fuzz_htmlreader_diff]=fuzz_htmlpage
)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${!max_len[@]}")

ensure_packages "${KESTROW_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev
cmake --preset fuzz
cmake --build --preset fuzz --target "${targets[@]}"

# With a seed, Qt's hash tables are seeded too, so that nothing in a run depends on the process.
if [ -n "${KESTROW_FUZZ_SEED:-}" ]; then
    export QT_HASH_SEED=0
fi

# gumbo, the differential target's oracle, keeps some strings past gumbo_destroy_output: its leaks are
# not ours to find.
export LSAN_OPTIONS="suppressions=$KESTROW_ROOT/tests/crawler/gumbo-leaks.supp"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
    echo "=== $target: ${seconds} s ==="
    # New inputs go to a scratch folder; the checked-in corpus is only read.
    mkdir -p "$work/$target"
    seeds="${seeds_of[$target]:-$target}"
    dict="fuzz/dict/$seeds.dict"
    options=(-max_total_time="$seconds" -max_len="${max_len[$target]:-4096}" -timeout=10 -rss_limit_mb=4096
             -print_final_stats=1 -artifact_prefix="$work/$target-")
    [ -f "$dict" ] && options+=(-dict="$dict")
    [ -n "${KESTROW_FUZZ_SEED:-}" ] && options+=(-seed="$KESTROW_FUZZ_SEED")
    if ! "build-fuzz/fuzz/$target" "${options[@]}" "$work/$target" "fuzz/corpus/$seeds" 2>"$work/$target.log"; then
        tail -n 60 "$work/$target.log"
        for artifact in "$work/$target"-*; do
            [ -f "$artifact" ] || continue
            echo "--- crashing input $(basename "$artifact") (base64):"
            base64 "$artifact" | head -c 20000
            echo
        done
        exit 1
    fi
    grep -E '^(#[0-9]+.*DONE|stat::)' "$work/$target.log" | head -n 4 || true
done
