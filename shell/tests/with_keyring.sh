#!/usr/bin/env bash
# Runs a command in a private session bus with an unlocked gnome-keyring, in
# a fresh HOME, so the keychain is real and nobody's own. The keyring daemon
# ends with the bus.
#   with_keyring.sh <command> [args…]
set -euo pipefail

if [ "${1:-}" = "--inner" ]; then
  shift
  # Unlocked before anyone asks: a locked keyring would open an unlock
  # prompt, and a call racing the daemon's start would activate a second one.
  printf '%s' "test-keyring-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  gdbus wait --session --timeout 10 org.freedesktop.secrets
  exec "$@"
fi

home=$(mktemp -d /tmp/talvo-keyring-XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" TALVO_PRIVATE_KEYRING=1
unset DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- bash "$0" --inner "$@"
