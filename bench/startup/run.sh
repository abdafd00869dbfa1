#!/usr/bin/env bash
# Start-up and memory of the program beside a bare WebKitGTK window, in a throwaway desktop
# session. Builds the optimised test build first. Not part of the test run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake --preset ci >/dev/null
cmake --build --preset ci --target pomizell_e2e bench_webkit_baseline
export POMIZELL_E2E_BINARY="$root/build/ci/tests/pomizell_e2e"
export BENCH_BASELINE="$root/build/ci/bench/startup/bench_webkit_baseline"
export POMIZELL_SOURCE_DIR="$root"
exec "$root/tests/e2e/desktop-session.sh" node "$root/bench/startup/run.mjs"
