#!/usr/bin/env bash
# Soak: the program under a steady load for a long time, in a throwaway desktop session with the
# fake game server, whose snapshot answers change at every poll so alerts keep coming, and a test
# notification server that keeps every notification (the program must close its own). The page's
# pollers run ten times faster (the test build's poll pace); a panel is toggled every 2.5 s and a
# sticky note opened and closed every 90 s through the control channel. Every 30 s it samples the
# memory (PSS, USS and the private memory that no file backs), threads and descriptors of the
# host, its web processes and its network process, the page's DOM nodes and alert history, and
# the notifications open on the test server; at the end it prints each one's slope per hour over
# the second half of the run, against the goals, and what the web processes' private memory grew
# in over that half, by mapping.
# Builds the optimised test build first. Not part of the test run. Needs root (the fake server's
# private mount namespace).
#   BENCH_SOAK_MINUTES (120): length of the run
#   BENCH_CPUS (e.g. 2-3): pin the program with taskset
#   BENCH_SOAK_BINARY: a test build to run instead of building one
#   BENCH_SOAK_ACTIVITIES (alerts,panels,notes): which of the three loads run, to tell which one
#     the memory follows; "syncs" (the host's sync request every 5 s, as a window's focus brings
#     it) and "reloads" (one sticky note kept open, its page loaded again every note cycle) take
#     the sticky notes' part apart
#   BENCH_SOAK_PANELS (메모,할 일,설정): the dock's panels that are toggled in turn
#   BENCH_SOAK_PANEL_SECONDS (2.5): time between two panel toggles
#   BENCH_SOAK_NOTE_SECONDS (90): a sticky note's cycle (open for two ninths of it)
#   BENCH_SOAK_SAMPLE_SECONDS (30): time between samples
#   BENCH_SOAK_JS_HEAP=1: the JavaScript engine logs its collections, and each sample also gives
#     the pages' JavaScript heap after the last full collection
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
if [ -z "${BENCH_SOAK_BINARY:-}" ]; then
  cmake --preset ci >/dev/null
  cmake --build --preset ci --target pomizell_e2e
fi
export POMIZELL_E2E_BINARY="${BENCH_SOAK_BINARY:-$root/build/ci/tests/e2e-program/pomizell_e2e}"
export POMIZELL_SOURCE_DIR="$root"
exec "$root/tests/e2e/support/desktop-session.sh" node "$root/bench/soak/run.mjs"
