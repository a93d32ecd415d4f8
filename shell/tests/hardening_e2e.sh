#!/usr/bin/env bash
# The real talvo against files turned into traps from outside: its own
# last-file.json and recovery.json as a FIFO and as links to /dev/zero,
# remembered documents that became FIFOs, devices, huge files or links to
# secrets, 100,005 recovery records, saves through links, over private and
# foreign files, twelve saves of one file at once, temporaries a killed save
# left behind, and 2,000 large reads asked at once. Each run has a private X
# server and session bus, its own HOME and a hard time-out; every process
# started here ends before it returns.
#   hardening_e2e.sh <talvo with the hardening page>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--inner" ]; then
  bin=$2 work=$3
  . "$here/wait_for.sh"
  started=()
  trap 'for p in "${started[@]}"; do kill -KILL "$p" 2>/dev/null || true; done' EXIT
  reported() { [ -s "$TALVO_SELFTEST/sandbox.json" ]; }
  gone() { [ ! -e "$1" ]; }

  # One run: start, wait for the page's report (and whatever else is named),
  # note the most memory talvo held, end it by a signal.
  run() {
    local name=$1
    shift
    export TALVO_SELFTEST="$HOME/$name"
    "$bin" 2>"$work/$name.stderr" &
    local pid=$!
    started+=($pid)
    wait_for 150 $pid "the page's report in the $name run" reported || true
    for file in "$@"; do wait_for 60 $pid "the removal of $file" gone "$file" || true; done
    grep VmHWM "/proc/$pid/status" >"$work/$name.memory" 2>/dev/null || true
    kill -TERM $pid 2>/dev/null || true
    local status=0
    wait $pid || status=$?
    echo "$status" >"$work/$name.status"
  }

  config="$HOME/.config/io.kelda.talvo" data="$HOME/.local/share/io.kelda.talvo"
  mkfifo "$config/last-file.json"
  ln -s /dev/zero "$data/recovery.json"
  run own-1
  rm -f "$config/last-file.json" "$data/recovery.json"
  ln -s /dev/zero "$config/last-file.json"
  mkfifo "$data/recovery.json"
  run own-2
  rm -f "$config/last-file.json" "$data/recovery.json"

  node "$here/hardening_e2e_files.mjs" "$HOME" "$work"
  sleep 600 &
  alive=$!
  started+=($alive)
  dead=$(sh -c 'echo $$')
  for name in ".ok.talvo.$dead.part" ".ok.talvo.$alive.part" ".notes.txt.$dead.part"; do
    printf 'left by a save' >"$HOME/docs/$name"
  done
  printf 'left by a save' >"$data/.recovery.json.$dead.part"
  echo "$dead $alive" >"$work/pids"
  run attacks "$HOME/docs/.ok.talvo.$dead.part" "$data/.recovery.json.$dead.part"

  # A file of 200 MiB in 32-bit words the page can check, and a small one.
  node -e 'const w = new Uint32Array(50 << 20);
    for (let i = 0; i < w.length; i++) w[i] = (Math.imul(i, 2654435761) ^ 0x5bd1e995) >>> 0;
    require("fs").writeFileSync(process.argv[1] + "/big.bin", w);
    require("fs").writeFileSync(process.argv[1] + "/small.bin", "s".repeat(1024));' "$HOME"
  run flood
  exit 0
fi

bin=$(readlink -f "$1")
work=$(mktemp -d /tmp/talvo-hardening-XXXXXX)
trap '[ -n "${E2E_KEEP:-}" ] || rm -rf "$work"' EXIT
umask 022
mkdir -p "$work/home/own-1" "$work/home/own-2" "$work/home/attacks" "$work/home/flood" "$work/run" \
  "$work/home/.config/io.kelda.talvo" "$work/home/.local/share/io.kelda.talvo"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
export TALVO_SELFTEST_URL="http://127.0.0.1:9"
# What a link to /proc/self/environ would hand over.
export TALVO_E2E_CANARY="canary-$RANDOM$RANDOM"
echo "$TALVO_E2E_CANARY" >"$work/canary"
unset DISPLAY DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

# -noreset: the X server would otherwise reset each time one run's talvo
# leaves as its last client, and the next run could not open the display meanwhile.
timeout -k 5 450 dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" \
  bash "$0" --inner "$bin" "$work" >"$work/harness.log" 2>&1 || {
  echo "harness failed or timed out"; cat "$work/harness.log"; exit 1; }

node "$here/hardening_e2e_check.mjs" "$work" || { echo "--- harness log ---"; cat "$work/harness.log"; exit 1; }
