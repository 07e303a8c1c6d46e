#!/usr/bin/env bash
# Starts Kestrow: installs what the build needs, builds the application folder build/app (the
# job manager and the crawl engine beside it), and runs the job manager from there.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

ensure_packages "${KESTROW_BUILD_PACKAGES[@]}"
build_preset default
exec "$KESTROW_ROOT/build/app/kestrow" "$@"
