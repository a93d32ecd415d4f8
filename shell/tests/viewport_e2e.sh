#!/usr/bin/env bash
# The 3D viewport in talvo itself: the real shell and web view under a private
# X server and session bus, the page in mock mode showing the demonstration
# bodies. The screenshot is kept as an artefact beside the build; a viewport
# that shows no bodies fails the run. Every process it starts ends before it returns.
#   viewport_e2e.sh <talvo with the viewport page> [artefact folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--inner" ]; then
  bin=$2 out=$3
  . "$here/wait_for.sh"
  "$bin" >"$TALVO_SELFTEST/talvo.log" 2>&1 &
  pid=$!
  trap 'kill -KILL $pid 2>/dev/null || true' EXIT
  # The page says through the self-test probe when the bodies are drawn. The
  # bound only ends a hung run: a first start in a fresh HOME on a machine
  # loaded tenfold took over two minutes.
  drawn() { grep -q '^viewport ' "$TALVO_SELFTEST/ipc-reached.txt" 2>/dev/null; }
  wait_for 300 $pid "the demonstration bodies drawn" drawn || { echo "the page never drew the demonstration bodies"; exit 1; }
  drawn=$(grep '^viewport ' "$TALVO_SELFTEST/ipc-reached.txt")
  echo "$drawn"
  echo "$drawn" | grep -Eq '^viewport 3 bodies [1-9][0-9]* triangles$' ||
    { echo "expected the three demonstration bodies"; exit 1; }
  # The bodies must be on the screen, not only in the page's counts: the middle
  # of the viewport shows many shades where an empty one shows a few. The
  # screen follows the page's drawing a little later; it is taken until it
  # shows them.
  shades=0
  on_screen() {
    import -window root "$out/talvo-viewport-demo.png" &&
      shades=$(/usr/bin/convert "$out/talvo-viewport-demo.png" -crop 700x300+450+380 +repage -format %k info:) &&
      [ "$shades" -gt 300 ]
  }
  shown=no
  wait_for 120 $pid "the bodies on the screen" on_screen && shown=yes
  echo "shades in the middle of the viewport: $shades"
  kill -TERM $pid
  wait $pid || true
  trap - EXIT
  [ $shown = yes ] || { echo "the viewport on the screen shows no bodies"; exit 1; }
  exit 0
fi
bin=$(readlink -f "$1")
# Made before it is resolved: readlink -f fails on a path whose folder is not
# there yet, as in a fresh build whose browser tests have not written theirs.
out=${2:-$(dirname "$bin")/../../artifacts/page}
mkdir -p "$out"
out=$(readlink -f "$out")
work=$(mktemp -d /tmp/talvo-viewport-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/selftest" && chmod 700 "$work/run"
export HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/.config" XDG_DATA_HOME="$work/.local/share"
export XDG_CACHE_HOME="$work/.cache" TALVO_SELFTEST="$work/selftest"
unset DISPLAY DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY KELDA_PYTHON
status=0
timeout -k 5 450 dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" \
  bash "$0" --inner "$bin" "$out" >"$work/harness.log" 2>&1 || status=$?
cat "$work/harness.log"
[ $status -eq 0 ] || { cat "$work/selftest/talvo.log" 2>/dev/null | tail -20; exit $status; }
echo "screenshot: $out/talvo-viewport-demo.png"
