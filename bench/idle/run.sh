#!/usr/bin/env bash
# Idle cost of the program beside a bare WebKitGTK window with the main widget's window options
# showing the same built page (bench/startup's baseline), both in the fake game server's
# namespace: CPU time (the kernel's nanosecond counters, the X server's time included) and
# wake-ups in four states, on both of WebKit's rendering paths, in alternating rounds (see run.mjs).
# Builds the optimised test build first. Not part of the test run. Needs root (the fake server's
# private mount namespace). Pin the whole session, X server included: taskset -c 2,3 bench/idle/run.sh
#   BENCH_IDLE_MINUTES (3): time each side spends in each state, over all rounds
#   BENCH_IDLE_ROUNDS (3)   BENCH_IDLE_SETTLE_MS (10000)
#   BENCH_IDLE_PATHS (plain,composited): the rendering paths, each measured on its own
#   BENCH_IDLE_BEFORE_BINARY: another build's pomizell_e2e (main's, say), measured in the same rounds
#   BENCH_CPUS (e.g. 2-5): pin every measured program with taskset
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake --preset ci >/dev/null
cmake --build --preset ci --target pomizell_e2e bench_webkit_baseline
export POMIZELL_E2E_BINARY="${POMIZELL_E2E_BINARY:-$root/build/ci/tests/e2e-program/pomizell_e2e}"
export BENCH_BASELINE="$root/build/ci/bench/startup/bench_webkit_baseline"
# The copy of the page build output that the program embedded.
export BENCH_PAGE_DIR="${BENCH_PAGE_DIR:-$root/build/ci/config/assets/page}"
export POMIZELL_SOURCE_DIR="$root"
exec "$root/tests/e2e/support/desktop-session.sh" node "$root/bench/idle/run.mjs"
