#!/usr/bin/env bash
# Time from talvo's start to the page knowing the backend is ready (the
# development stand-in, a private X server, session bus and keychain).
#   shell/bench/backend_ready.sh [build folder] [runs]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${2:-10}
cmake --build "$build" -j3 --target talvo_backend_e2e >/dev/null
python=$(command -v /usr/bin/python3 || command -v python3)
work=$(mktemp -d /tmp/talvo-bench-backend-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
timeout -k 5 600 bash "$top/shell/tests/with_keyring.sh" \
  xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" \
  node "$top/shell/bench/backend_ready.mjs" "$build/shell/tests/talvo_backend_e2e" "$python" "$work" "$runs" 2>&1 \
  | grep -E '^(run|median)'
