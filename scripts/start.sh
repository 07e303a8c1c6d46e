#!/usr/bin/env bash
# Starts Kestrow: installs what the build needs, builds the application folder build/app (the
# job manager, the crawl engine beside it and the help; not the tests or the benchmarks), and runs
# the job manager from there.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

ensure_packages "${KESTROW_BUILD_PACKAGES[@]}"
cmake --preset default
cmake --build --preset default --target kestrow KSW kestrow_help
exec "$KESTROW_ROOT/build/app/kestrow" "$@"
