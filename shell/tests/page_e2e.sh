#!/usr/bin/env bash
# talvo end to end with the real page (built with its test hook and a driver)
# and the development backend, under a private X server, session bus and
# keychain; every process it starts is ended before it returns.
#   page_e2e.sh <talvo with the test page> <x_close_window> <python> <x_input>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(readlink -f "$1") closer=$(readlink -f "$2") python=$3 input=$(readlink -f "$4")
work=$(mktemp -d /tmp/talvo-page-e2e-XXXXXX)
trap '[ -n "${E2E_KEEP:-}" ] || rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
# -noreset: the X server would otherwise reset when one run's talvo leaves,
# and the next run's could not open the display meanwhile.
timeout -k 5 500 bash "$here/with_keyring.sh" \
  xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" node "$here/page_e2e.mjs" "$bin" "$closer" "$python" "$work" "$input"
