#!/usr/bin/env bash
# Screenshots of talvo's frame under a private X server, dark and then light
# (the theme button pressed), kept as artefacts beside the build:
#   ui/e2e/talvo-screenshots.sh <talvo executable> [output folder]
# Needs xvfb, dbus, imagemagick (import) and xdotool. Every process it starts
# ends before it returns; the window is 1400 × 900 on a screen of that size.
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  bin=$2 out=$3
  "$bin" >"$out/talvo.log" 2>&1 &
  pid=$!
  trap 'kill -KILL $pid 2>/dev/null || true' EXIT
  # The frame has painted once the screen shows more than a handful of colours;
  # a screen that stays blank fails the run.
  painted=no
  for _ in $(seq 1 60); do
    import -window root "$out/talvo-dark.png"
    if [ "$(identify -format %k "$out/talvo-dark.png")" -gt 40 ]; then painted=yes; break; fi
    sleep 0.5
  done
  [ $painted = yes ] || { echo "talvo showed a blank screen"; exit 1; }
  sleep 1.5
  import -window root "$out/talvo-dark.png"
  # The theme button is the second last in the header row.
  xdotool mousemove 1340 19 click 1
  sleep 1
  import -window root "$out/talvo-light.png"
  kill -TERM $pid
  wait $pid || true
  trap - EXIT
  exit 0
fi
here=$(cd "$(dirname "$0")" && pwd)
bin=$(readlink -f "$1")
out=$(readlink -f "${2:-$here/../../build/artifacts/page}")
mkdir -p "$out"
work=$(mktemp -d /tmp/talvo-shots-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
export HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/.config" XDG_DATA_HOME="$work/.local/share"
export XDG_CACHE_HOME="$work/.cache"
unset DISPLAY DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
timeout -k 5 60 dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" \
  bash "$0" --inner "$bin" "$out" >"$work/harness.log" 2>&1 || { cat "$work/harness.log"; exit 1; }
echo "screenshots in $out"
