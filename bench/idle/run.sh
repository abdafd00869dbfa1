#!/usr/bin/env bash
# Idle cost of the program: CPU time and wake-ups of the host and its web processes with the main
# widget visible and with it hidden, beside a bare WebKitGTK window (bench/startup's baseline), in
# a throwaway desktop session with the fake game server, so the widget polls as it would at home.
# Builds the optimised test build first. Not part of the test run. Needs root (the fake server's
# private mount namespace).
#   BENCH_IDLE_MINUTES (10): length of each of the three phases
#   BENCH_CPUS (e.g. 2-5): pin every measured program with taskset
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake --preset ci >/dev/null
cmake --build --preset ci --target pomizell_e2e bench_webkit_baseline
export POMIZELL_E2E_BINARY="$root/build/ci/tests/pomizell_e2e"
export BENCH_BASELINE="$root/build/ci/bench/startup/bench_webkit_baseline"
export POMIZELL_SOURCE_DIR="$root"
exec "$root/tests/e2e/desktop-session.sh" node "$root/bench/idle/run.mjs"
