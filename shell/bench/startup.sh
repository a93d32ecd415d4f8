#!/usr/bin/env bash
# Start-up of talvo with its development backend against the platform's floor
# (startup/startup.mjs says what each figure is): under a private X server,
# session bus and keychain, as the desktop tests run talvo.
#   shell/bench/startup.sh [build folder] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${2:-7}
cmake --build "$build" -j3 --target talvo_startup_bench talvo_bench map_watch >/dev/null
python=$(command -v /usr/bin/python3 || command -v python3)
work=$(mktemp -d /tmp/talvo-bench-startup-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
timeout -k 5 1200 bash "$top/shell/tests/with_keyring.sh" \
  xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" \
  node "$top/shell/bench/startup/startup.mjs" "$build" "$python" "$work" "$rounds" 2>&1 \
  | grep --line-buffered -vE '^(dbus-daemon|Activating|Successfully|SpiRegistry|kelda dev backend|talvo: |kelda: backend)'
