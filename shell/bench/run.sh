#!/usr/bin/env bash
# Time from process start to the page's first script, and the IPC round trip
# of 10,000 small JSON commands (median, 99th percentile), over several runs.
#   shell/bench/run.sh [build folder] [runs]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${2:-5}
cmake --build "$build" -j4 --target talvo_bench >/dev/null

if [ "${BENCH_INNER:-}" = 1 ]; then
  for i in $(seq 1 "$runs"); do
    rm -f "$TALVO_SELFTEST/sandbox.json"
    start=$(date +%s%3N)
    "$build/shell/bench/talvo_bench" 2>/dev/null &
    pid=$!
    for _ in $(seq 1 1200); do [ -s "$TALVO_SELFTEST/sandbox.json" ] && break; sleep 0.05; done
    kill -TERM $pid; wait $pid || true
    node -e '
      const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
      const f = (x) => x.toFixed(3);
      console.log(`run ${process.argv[3]}: first script ${r.firstScript - Number(process.argv[2])} ms, ` +
        `round trip median ${f(r.medianMs)} ms, p99 ${f(r.p99Ms)} ms, max ${f(r.maxMs)} ms, mean ${f(r.meanMs)} ms (back-to-back mean ${f(r.throughputMeanMs)} ms)`);
    ' "$TALVO_SELFTEST/sandbox.json" "$start" "$i"
  done
  exit 0
fi

work=$(mktemp -d /tmp/talvo-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/selftest"
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share"
export TALVO_SELFTEST="$work/home/selftest" TALVO_SELFTEST_URL=http://127.0.0.1:9 BENCH_INNER=1
unset DISPLAY DBUS_SESSION_BUS_ADDRESS
timeout -k 5 600 dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$0" "$build" "$runs" 2>&1 \
  | grep -E '^run '
