#!/usr/bin/env bash
# Runs the whole test suite: installs what the build needs, then builds and tests twice, as
# released and under AddressSanitizer and UndefinedBehaviorSanitizer. Warnings are errors.
#   scripts/test.sh            both builds
#   scripts/test.sh --quick    the release build only
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

ensure_packages "${KESTROW_BUILD_PACKAGES[@]}"

presets=(default asan)
[ "${1:-}" = "--quick" ] && presets=(default)

for preset in "${presets[@]}"; do
    echo "=== build and test: $preset ==="
    build_preset "$preset"
    ctest --preset "$preset"
done
