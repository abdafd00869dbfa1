#!/usr/bin/env bash
# Start-up and memory of the program beside bare WebKitGTK windows (an empty page, and the
# program's own built page served from memory in a window with the widget's options), in a
# throwaway desktop session; the program and the same-page window run in the fake game server's
# namespace, so both show the same view. Builds the optimised test build first. Not part of the
# test run. Needs root: the distinct-page count reads page frame numbers from /proc/PID/pagemap,
# and the fake server's namespace is a private mount namespace.
#   BENCH_ROUNDS (7)  BENCH_SETTLE_MS (2000)  BENCH_STICKY_RUNS (3)  BENCH_CPUS (e.g. 2-5: taskset)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake --preset ci >/dev/null
cmake --build --preset ci --target pomizell_e2e bench_webkit_baseline
export POMIZELL_E2E_BINARY="$root/build/ci/tests/e2e-program/pomizell_e2e"
export BENCH_BASELINE="$root/build/ci/bench/startup/bench_webkit_baseline"
# The copy of the page build output that the program embedded.
export BENCH_PAGE_DIR="$root/build/ci/config/assets/page"
export POMIZELL_SOURCE_DIR="$root"
exec "$root/tests/e2e/support/desktop-session.sh" node "$root/bench/startup/run.mjs"
