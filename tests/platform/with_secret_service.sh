#!/bin/sh
# Runs a test in a private D-Bus session with a GNOME keyring of its own, unlocked, so that the
# desktop's secret store the test talks to is a real Secret Service and nobody's own keyring.
#   with_secret_service.sh <test> [arguments...]
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
KESTROW_SECRET_SERVICE=1 dbus-run-session -- sh -c '
    printf "keyring-for-the-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"' sh "$@"
