# Waiting on an event in the shell harnesses; sourced, not run.
#
#   wait_for <seconds> <pid or ""> <what> <command> [args…]
#
# Runs the command until it succeeds, which is the event waited for (a file,
# a line, a window). The bound only ends a hung run, so it is wide; the wait
# also ends, failing, as soon as process <pid> has ended without the event.
# A failure says what was waited for on standard error.
wait_for() {
  local bound=$1 pid=$2 what=$3
  shift 3
  local end=$((SECONDS + bound))
  until "$@"; do
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      "$@" && return 0
      echo "wait_for: the program ended before $what" >&2
      return 1
    fi
    if [ $SECONDS -ge $end ]; then
      echo "wait_for: no $what after ${bound} s" >&2
      return 1
    fi
    sleep 0.05
  done
}
