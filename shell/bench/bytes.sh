#!/usr/bin/env bash
# Byte answers in talvo under load (bytes/bytes.mjs says what each figure is),
# under a private X server and session bus with its own HOME.
#   shell/bench/bytes.sh [build folder] [cases, e.g. "1,4,8,16,time,reload,wait2000"]
# BYTES_BENCH_BIN names another build of talvo_bytes_bench to measure (an
# earlier one, say).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
cases=${2:-1,4,8,16,time,reload}
bin=${BYTES_BENCH_BIN:-$build/shell/bench/talvo_bytes_bench}
[ -n "${BYTES_BENCH_BIN:-}" ] || cmake --build "$build" -j3 --target talvo_bytes_bench >/dev/null
work=$(mktemp -d /tmp/talvo-bench-bytes-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" TALVO_SELFTEST_URL=http://127.0.0.1:9 NO_AT_BRIDGE=1
unset DISPLAY DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
timeout -k 5 3000 dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" \
  node "$top/shell/bench/bytes/bytes.mjs" "$bin" "$work" "$cases" 2>&1 \
  | grep --line-buffered -vE '^(dbus-daemon|Activating|Successfully|SpiRegistry)'
