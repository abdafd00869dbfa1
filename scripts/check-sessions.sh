#!/usr/bin/env bash
# Starts ten desktop sessions at once on two cores and checks that all ten come up, each on a
# display of its own: the end-to-end tests start sessions beside other work, and a session that
# cannot come up must say so rather than run its tests on a display that does not answer.
# Usage: scripts/check-sessions.sh [COUNT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
count="${1:-10}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The first two cores this script may run on, so that a run pinned elsewhere stays where it is.
cores="$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')"

# Inside each session: the display answers, the window manager and the notification daemon are up
# (the session checked them before it ran this), and the display is named for the check below.
inside='xdpyinfo >/dev/null && echo "$DISPLAY"'
started_ms=$(($(date +%s%N) / 1000000))
session_pids=()
for index in $(seq "$count"); do
  taskset -c "$cores" "$root/tests/e2e/support/desktop-session.sh" sh -c "$inside" \
    >"$scratch/$index.out" 2>"$scratch/$index.err" &
  session_pids+=($!)
done
failed=0
for index in $(seq "$count"); do
  if ! wait "${session_pids[$((index - 1))]}"; then
    failed=$((failed + 1))
    echo "check-sessions: session $index of $count did not come up:" >&2
    cat "$scratch/$index.err" >&2
  fi
done
elapsed_ms=$(($(date +%s%N) / 1000000 - started_ms))
displays="$(cat "$scratch"/*.out | sort -u | wc -l)"
echo "check-sessions: $((count - failed)) of $count sessions came up on cores $cores in $((elapsed_ms / 1000)).$(printf %03d $((elapsed_ms % 1000))) s, on $displays displays"
((failed == 0)) || exit 1
if ((displays != count)); then
  echo "check-sessions: two sessions shared a display:" >&2
  cat "$scratch"/*.out >&2
  exit 1
fi
