#!/usr/bin/env bash
# talvo against the platform's floor (floor.cpp: plain WebKitGTK, the same
# page and command through a script-message handler), side by side from one
# run: time from process start to the page's first script, the IPC round trip
# of 10,000 small JSON commands (median, 99th percentile), and the resident
# memory of the program with its web processes once the page has reported.
#   shell/bench/run.sh [build folder] [runs]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${2:-5}

if [ "${BENCH_INNER:-}" = 1 ]; then
  # Resident memory of a process and all its descendants, in KiB.
  tree_rss() {
    local total=0 p
    for p in $1 $(pgrep -P "$1" 2>/dev/null || true); do
      [ "$p" = "$1" ] || { total=$((total + $(tree_rss "$p"))); continue; }
      total=$((total + $(awk '/^VmRSS/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)))
    done
    echo $total
  }
  for i in $(seq 1 "$runs"); do
    for program in talvo floor; do
      rm -f "$TALVO_SELFTEST/sandbox.json"
      start=$(date +%s%3N)
      if [ $program = talvo ]; then "$build/shell/bench/talvo_bench" 2>/dev/null &
      else "$build/shell/bench/floor_bench" 2>/dev/null & fi
      pid=$!
      for _ in $(seq 1 2400); do [ -s "$TALVO_SELFTEST/sandbox.json" ] && break; sleep 0.05; done
      rss=$(tree_rss $pid)
      kill -TERM $pid; wait $pid || true
      node -e '
        const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
        console.log(JSON.stringify({ program: process.argv[4], run: +process.argv[3], startMs: r.firstScript - Number(process.argv[2]),
          medianMs: r.medianMs, p99Ms: r.p99Ms, meanMs: r.throughputMeanMs, rssMiB: Number(process.argv[5]) / 1024 }));
      ' "$TALVO_SELFTEST/sandbox.json" "$start" "$i" "$program" "$rss"
    done
  done
  exit 0
fi

cmake --build "$build" -j3 --target talvo_bench floor_bench >/dev/null
work=$(mktemp -d /tmp/talvo-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/selftest"
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share"
export TALVO_SELFTEST="$work/home/selftest" TALVO_SELFTEST_URL=http://127.0.0.1:9 BENCH_INNER=1
unset DISPLAY DBUS_SESSION_BUS_ADDRESS
# -noreset: the X server would otherwise reset each time one round's program
# leaves as its last client, and the next could not open the display meanwhile.
timeout -k 5 1200 dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" "$0" "$build" "$runs" 2>/dev/null \
  | grep '^{' >"$work/runs.jsonl"
node -e '
  const rows = require("fs").readFileSync(process.argv[1], "utf8").trim().split("\n").map(JSON.parse);
  const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
  const keys = [["startMs", "start-up to first script (ms)"], ["medianMs", "IPC round trip, median (ms)"],
                ["p99Ms", "IPC round trip, p99 (ms)"], ["meanMs", "back-to-back mean (ms)"], ["rssMiB", "resident memory (MiB)"]];
  for (const r of rows) console.log(`run ${r.run} ${r.program.padEnd(5)} ` + keys.map(([k]) => `${k} ${r[k].toFixed(3)}`).join("  "));
  const of = (p, k) => median(rows.filter((r) => r.program === p).map((r) => r[k]));
  console.log("\nmedian over runs            talvo      floor      talvo/floor");
  for (const [k, label] of keys)
    console.log(`${label.padEnd(30)} ${of("talvo", k).toFixed(3).padStart(9)} ${of("floor", k).toFixed(3).padStart(10)} ${(of("talvo", k) / of("floor", k)).toFixed(2).padStart(10)}x`);
' "$work/runs.jsonl"
