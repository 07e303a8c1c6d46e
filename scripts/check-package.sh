#!/usr/bin/env bash
# Checks Kestrow's Debian package as a user gets it: builds it (scripts/package.sh), installs it with
# apt-get, starts the installed kestrow on a virtual display with a new, empty home folder, saves a
# project with the keyboard, and checks that the project file lands in that home's data folder while
# nothing under /usr changes. Then runs the installed engine, validates the menu entry and the
# metainfo, and removes the package. Needs root, as installing does; a machine where kestrow is
# already installed is left alone.
#   scripts/check-package.sh
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "check-package: skipped, installing the package needs root (run it as root, as CI does)"
    exit 0
fi
if dpkg-query -W -f='${Status}' kestrow 2>/dev/null | grep -q 'install ok installed'; then
    echo "check-package: skipped, kestrow is installed on this machine already and is left as it is"
    exit 0
fi

bash scripts/package.sh
deb="$(ls "$KESTROW_ROOT"/build/package/kestrow_*.deb)"
ensure_packages xvfb xauth xdotool desktop-file-utils appstream

work="$(mktemp -d)"
trap 'rm -rf "$work"; env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kestrow >/dev/null 2>&1 || true' EXIT

echo "=== install $deb ==="
env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb"

fail() {
    echo "check-package: FAILED: $*" >&2
    exit 1
}

snapshot_usr() {
    find /usr -xdev -printf '%p %y %s %m %T@\n' | sort >"$1"
}

echo "=== the installed kestrow saves a project in the user's data folder ==="
home="$work/home"
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
snapshot_usr "$work/usr-before"
# Started from / on purpose: the program must go to its work folder by itself.
(
    cd /
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
        xvfb-run -a bash -c '
            kestrow & program=$!
            window="$(xdotool search --sync --limit 1 --name "^Kestrow$")"
            xdotool windowfocus --sync "$window"
            sleep 1
            xdotool type --delay 20 installcheck
            xdotool key ctrl+s
            for _ in $(seq 50); do [ -f "$HOME/.local/share/Kestrow/installcheck.ini" ] && break; sleep 0.2; done
            kill "$program"; wait "$program" || true'
)
saved="$home/.local/share/Kestrow/installcheck.ini"
[ -f "$saved" ] || fail "no project file at $saved; the home holds: $(cd "$home" && find . | tr '\n' ' ')"
grep -q '^\[ProjectName\] = installcheck' "$saved" || fail "$saved does not hold the project"
snapshot_usr "$work/usr-after"
diff "$work/usr-before" "$work/usr-after" || fail "running kestrow changed files under /usr"
echo "saved $saved; nothing under /usr changed"

echo "=== the installed programs ==="
/usr/libexec/kestrow/KSW --version
ksw --version
QT_QPA_PLATFORM=offscreen HOME="$home" XDG_RUNTIME_DIR="$work/run" kestrow --version
for page in kestrow ksw; do
    [ -f "/usr/share/man/man1/$page.1.gz" ] || fail "no manual page $page.1.gz"
done
for icon in scalable/apps/example.kestrow.Kestrow.svg 48x48/apps/example.kestrow.Kestrow.png; do
    [ -f "/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done

echo "=== desktop-file-validate ==="
desktop-file-validate /usr/share/applications/example.kestrow.Kestrow.desktop
echo "=== appstreamcli validate --no-net ==="
appstreamcli validate --no-net /usr/share/metainfo/example.kestrow.Kestrow.metainfo.xml

echo "=== remove ==="
env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kestrow
[ ! -e /usr/bin/kestrow ] && [ ! -e /usr/libexec/kestrow ] || fail "files are left after removing the package"
echo "check-package: passed"
