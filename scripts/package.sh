#!/usr/bin/env bash
# Builds Kestrow's Debian package from the default preset's build (build/package/kestrow_<version>_<arch>.deb)
# and checks it with lintian. Builds only what the package holds, not the tests or the benchmarks.
#   scripts/package.sh
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

# dpkg-dev: dpkg-shlibdeps, which finds the package's dependencies; help2man: the engine's manual page.
ensure_packages "${KESTROW_BUILD_PACKAGES[@]}" dpkg-dev help2man lintian

cmake --preset default
cmake --build --preset default --target kestrow KSW kestrow_help kestrow_icons kestrow_manpages kestrow_changelog
rm -f build/package/kestrow_*.deb
(cd build && cpack -G DEB)
deb="$(ls build/package/kestrow_*.deb)"
echo "=== lintian $deb ==="
lintian --display-info "$deb"
echo "Built $deb"
