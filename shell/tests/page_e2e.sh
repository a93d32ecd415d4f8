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
# and the next run's could not open the display meanwhile. The bound only ends
# a hung run: at load 35 to 40 on 8 cores a whole run was still in its last
# scenario after 500 s.
timeout -k 5 1500 bash "$here/with_keyring.sh" \
  xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" node "$here/page_e2e.mjs" "$bin" "$closer" "$python" "$work" "$input" &
run=$!
status=0
wait "$run" || status=$?
# timeout leads a process group of its own, which every process of the run is in: the web
# processes of a talvo the run killed outlive it a moment and may still write their shader
# cache into the work folder. The group is ended before the folder is removed; a killed
# process finishes the call it is in, and writes nothing once it is a zombie or gone.
kill -KILL -- "-$run" 2>/dev/null || true
while ps -e -o pgid=,stat= | awk -v g="$run" '$1 == g && $2 !~ /^Z/ { left = 1 } END { exit !left }'; do
  sleep 0.1
done
exit "$status"
