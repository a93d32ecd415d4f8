#!/usr/bin/env bash
# End-to-end run of a talvo build with the test page: a private X server and
# session bus, its own HOME and XDG folders, a hard time-out, and every
# process it starts ended before it returns.
#   e2e.sh <talvo executable with the test page> <x_close_window> <fd_report> <hold_write library>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--inner" ]; then
  bin=$2 closer=$3 work=$4 hold=$5
  . "$here/wait_for.sh"
  started=()
  trap 'for p in "${started[@]}"; do kill -KILL "$p" 2>/dev/null || true; done' EXIT
  # Every wait ends on its event; the bounds are wide because a first start
  # in a fresh HOME on a loaded machine can take over a minute. A wait that
  # fails leaves its line in the log, and the checks say what is missing.
  reported() { [ -s "$TALVO_SELFTEST/sandbox.json" ]; }
  probed() { grep -qx "$1" "$TALVO_SELFTEST/ipc-reached.txt" 2>/dev/null; }
  window_listed() { xwininfo -root -tree 2>/dev/null | grep -q "\"$1\""; }
  window_gone() { ! window_listed "$1"; }
  # Each run's end goes in the log, so that a run that never ends is named.
  ended() { echo "e2e: $1 ended with status $2 at ${SECONDS} s"; }

  # First run: ended by signals. A second signal during the orderly exit
  # must change nothing. After its report the page saves a large file; its
  # write is held half-way (hold_write.c) until the shell has taken the
  # signal, and must then finish.
  LD_PRELOAD="$hold" HOLD_WRITE_NAME=".big-write.bin." HOLD_WRITE_HELD="$work/write-held" \
    HOLD_WRITE_GO="$work/write-go" "$bin" 2>"$work/stderr" &
  pid=$!; started+=($pid)
  wait_for 150 $pid "the page's report" reported || true
  wait_for 60 $pid "the save dialog" window_listed "Export STEP" || true
  xwininfo -root -tree >"$work/windows" 2>&1 || true
  if wait_for 150 $pid "the held write" test -e "$work/write-held" &&
    compgen -G "$HOME/.big-write.bin.*.part" >/dev/null; then
    echo seen >"$work/write-under-way"
  fi
  kill -TERM $pid 2>/dev/null || true
  kill -TERM $pid 2>/dev/null || true
  wait_for 60 $pid "the signal's line" grep -q "^talvo: signal" "$work/stderr" || true
  touch "$work/write-go"
  status=0; wait $pid || status=$?
  echo "$status" >"$work/status"
  ended "the signals run" $status

  # Second run: the window is closed as a window manager would close it.
  export TALVO_SELFTEST="$TALVO_SELFTEST-close"
  "$bin" 2>"$work/close-stderr" &
  pid=$!; started+=($pid)
  wait_for 150 $pid "the page's report" reported || true
  # The page left its save dialog open; while a modal dialog is up the main
  # window does not take close requests, so the dialog goes first.
  wait_for 60 $pid "the save dialog" window_listed "Export STEP" || true
  "$closer" "Export STEP" || echo "no dialog to close" >>"$work/close-stderr"
  wait_for 60 $pid "the save dialog's end" window_gone "Export STEP" || true
  "$closer" Talvo || echo "no window to close" >>"$work/close-stderr"
  status=0; wait $pid || status=$?
  echo "$status" >"$work/close-status"
  ended "the window-close run" $status

  # Third run: launched with a document. A second launch from the documents'
  # folder hands a relative path over and exits; then a close over unsaved
  # work is refused and asked of the page, which confirms.
  export TALVO_SELFTEST="${TALVO_SELFTEST%-close}-docs"
  "$bin" "$work/docs/a.talvo" 2>"$work/docs-stderr" &
  pid=$!; started+=($pid)
  wait_for 150 $pid "the documents run's start" probed docs-ready || true
  status=0; (cd "$work/docs" && timeout 120 "$bin" b.talvo >"$work/second-output" 2>&1) || status=$?
  echo "$status" >"$work/second-status"
  wait_for 150 $pid "the unsaved document" probed docs-guarded || true
  "$closer" Talvo || echo "no window to close" >>"$work/docs-stderr"
  status=0; wait $pid || status=$?
  echo "$status" >"$work/docs-status"
  ended "the documents run" $status

  # Fourth run: no arguments; what the third left in last-file.json and
  # recovery.json is offered, and the page confirms its own exit.
  export TALVO_SELFTEST="${TALVO_SELFTEST%-docs}-reopen"
  "$bin" 2>"$work/reopen-stderr" &
  pid=$!; started+=($pid)
  status=0; wait $pid || status=$?
  echo "$status" >"$work/reopen-status"
  ended "the reopen run" $status

  # Fifth run: large byte answers at once, forged ones, and a reload while
  # they run; the page confirms its own exit after the reload.
  export TALVO_SELFTEST="${TALVO_SELFTEST%-reopen}-bytes"
  "$bin" 2>"$work/bytes-stderr" &
  pid=$!; started+=($pid)
  status=0; wait $pid || status=$?
  echo "$status" >"$work/bytes-status"
  ended "the byte answers run" $status
  exit 0
fi

bin=$(readlink -f "$1") closer=$(readlink -f "$2") fd_report=$(readlink -f "$3") hold=$(readlink -f "$4")
work=$(mktemp -d /tmp/talvo-e2e-XXXXXX)
trap '[ -n "${E2E_KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/home/selftest" "$work/home/selftest-close" "$work/home/selftest-docs" "$work/home/selftest-reopen" \
  "$work/home/selftest-bytes" "$work/run" "$work/docs"
printf alpha >"$work/docs/a.talvo"
printf beta >"$work/docs/b.talvo"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
export TALVO_SELFTEST="$work/home/selftest" TALVO_SELFTEST_URL="http://127.0.0.1:9"
unset DISPLAY DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
rm -f /tmp/talvo-e2e-outside.bin

# What the page's attacks need in its home folder: a FIFO, a device node (as
# root only), a file over the read limit (sparse), a file about to be
# replaced by a large write. The browser the shell starts is a stand-in that
# reports the descriptors it inherited.
mkfifo "$HOME/fifo"
mknod "$HOME/zero" c 1 5 2>/dev/null || true
truncate -s 300M "$HOME/big.bin"
# 100 MiB whose 32-bit words the page knows.
node -e 'const w = new Uint32Array(25 << 20); for (let i = 0; i < w.length; i++) w[i] = (Math.imul(i, 2654435761) ^ 0x5bd1e995) >>> 0;
  require("fs").writeFileSync(process.argv[1], w)' "$HOME/big.stl"
printf old >"$HOME/big-write.bin"
[ -x "$fd_report" ] || { echo "no stand-in browser at $fd_report"; exit 1; }
mkdir -p "$work/bin"
ln -s "$fd_report" "$work/bin/xdg-open"
export PATH="$work/bin:$PATH" TALVO_FD_REPORT="$work/xdg-open-fds"

# -noreset: the X server would otherwise reset each time one run's talvo
# leaves as its last client, and the next run could not open the display meanwhile.
timeout -k 5 590 dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" \
  bash "$0" --inner "$bin" "$closer" "$work" "$hold" >"$work/harness.log" 2>&1 || {
  echo "harness failed or timed out"; cat "$work/harness.log"
  for f in stderr close-stderr docs-stderr reopen-stderr bytes-stderr; do
    [ -e "$work/$f" ] && { echo "--- $f ---"; cat "$work/$f"; }
  done
  exit 1; }

node "$here/e2e_check.mjs" "$work" || { echo "--- harness log ---"; cat "$work/harness.log"; exit 1; }
