#!/usr/bin/env bash
# Large-file import in talvo (import/import.mjs says what each figure is):
# Mesh to B-rep and Import Mesh of a 60 MiB file with the development backend,
# under a private X server, session bus and keychain.
#   shell/bench/import.sh [build folder] [rounds] [name=program …]
# Without programs it measures the build's talvo_page_e2e; name=program pairs
# measure others beside it in every round (an earlier build, say).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${2:-5}
shift $(($# > 2 ? 2 : $#))
cmake --build "$build" -j3 --target talvo_page_e2e >/dev/null
python=$(command -v /usr/bin/python3 || command -v python3)
work=$(mktemp -d /tmp/talvo-bench-import-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
timeout -k 5 3000 bash "$top/shell/tests/with_keyring.sh" \
  xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" \
  node "$top/shell/bench/import/import.mjs" "$work" "$python" "$rounds" "talvo=$build/shell/tests/talvo_page_e2e" "$@" 2>&1 \
  | grep --line-buffered -vE '^(dbus-daemon|Activating|Successfully|SpiRegistry|kelda dev backend|talvo: |kelda: backend)'
