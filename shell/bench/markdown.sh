#!/usr/bin/env bash
# The page's Markdown in talvo's own Notes panel (markdown/markdown.mjs says what each figure
# is): the product's page in mock mode with the benchmark's part of ui/bench loaded before the
# page's script, with the development backend under a private X server, session bus and
# keychain, as the desktop tests run talvo (the page's mock mode, too, asks talvo for the
# backend before it starts).
#   shell/bench/markdown.sh [build folder] [runs]
# MARKDOWN_SHAPES (names of ui/bench/markdownInputs.ts separated by semicolons) and MARKDOWN_SIZES
# (characters, comma-separated) choose what is measured; by default the table amplification and
# "[a](" at 100 KB and 1 MB; MARKDOWN_TYPING (names, separated by semicolons) the texts pasted
# into the new note's text box, none by default, at MARKDOWN_TYPING_SIZES (10 KB and 100 KB). MARKDOWN_BOUND_S bounds each shape and size
# (180 s). MARKDOWN_TALVO names another build of talvo_markdown_bench to
# measure (an earlier page's, say). MARKDOWN_SHOT=<png file> takes a screenshot of the first
# shape at the first size shown in MARKDOWN_HOLD parts (2), where the last part starts.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-3}
bin=${MARKDOWN_TALVO:-$build/shell/bench/talvo_markdown_bench}
[ -n "${MARKDOWN_TALVO:-}" ] || cmake --build "$build" -j3 --target talvo_markdown_bench >/dev/null
python=$(command -v /usr/bin/python3 || command -v python3)
work=$(mktemp -d /tmp/talvo-bench-markdown-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
timeout -k 5 3600 bash "$top/shell/tests/with_keyring.sh" \
  xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" \
  node "$top/shell/bench/markdown/markdown.mjs" "$(readlink -f "$bin")" "$python" "$work" "$runs" 2>&1 |
  grep --line-buffered -vE '^(dbus-daemon|Activating|Successfully|SpiRegistry|kelda dev backend|talvo: |kelda: )'
