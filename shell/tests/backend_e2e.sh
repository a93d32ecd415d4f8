#!/usr/bin/env bash
# End-to-end runs of talvo with its backend under a private X server, session
# bus and keychain; every process it starts is ended before it returns.
#   backend_e2e.sh <talvo with the backend page> <x_close_window> <python>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(readlink -f "$1") closer=$(readlink -f "$2") python=$3
work=$(mktemp -d /tmp/talvo-backend-e2e-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
# -noreset: the X server would otherwise reset when one run's talvo leaves,
# and the next run's could not open the display meanwhile.
timeout -k 5 580 bash "$here/with_keyring.sh" \
  xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" node "$here/backend_e2e.mjs" "$bin" "$closer" "$python" "$work"
