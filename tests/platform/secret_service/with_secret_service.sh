#!/bin/sh
# Runs a test program against a private Secret Service: gnome-keyring-daemon on a D-Bus
# session of its own, with a fresh home folder and a login keyring unlocked by a test
# password. Exit 77 (skip) only when a tool is not installed; a daemon that does not start
# is a failure.
set -eu
for tool in dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool fehlt (Debian-Pakete dbus und gnome-keyring)" >&2
    exit 77
  fi
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
       XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
dbus-run-session -- sh -c '
  if ! printf "%s" tabulon-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null; then
    echo "gnome-keyring-daemon konnte nicht gestartet werden" >&2
    exit 1
  fi
  TABULON_SECRET_SERVICE=1 "$@"' sh "$@"
