# Shared by the set-up scripts: run from the repository root, install missing Debian packages.

KESTROW_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$KESTROW_ROOT"

# Packages the build and the tests need on Debian 12 (chromium: rendering pages built by script and
# logging in with a browser, and the tests of these and of the search page).
KESTROW_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libpcre2-dev
    fonts-dejavu-core
    libcurl4-openssl-dev
    zlib1g-dev # the engine's sitemap reader inflates gzip
    libgumbo-dev python3.11-doc postgresql-doc-15 # the page reader's differential test: oracle and pages
    fp-utils-3.2.2
    chromium
    nginx openssl # the HTTPS test: a server that offers HTTP/2, and one that does not
    qtkeychain-qt6-dev # the job manager's secret store
    gnome-keyring dbus # the secret store's test: a real Secret Service in a private D-Bus session
)

# ensure_packages <package>...: installs those not yet installed (as root, or through sudo).
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing Debian packages: ${missing[*]}"
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Run as root, or install sudo, to install: ${missing[*]}" >&2; exit 1; }
        as_root=(sudo)
    fi
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# build_preset <preset>: configures and builds one CMake preset.
build_preset() {
    cmake --preset "$1"
    cmake --build --preset "$1"
}
