#!/usr/bin/env bash
# The host's serving of each embedded asset beside a one-shot decode of it. Builds the optimised
# build first. Not part of the test run. Usage: bench/assets/run.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake --preset ci >/dev/null
cmake --build --preset ci --target bench_assets >/dev/null
exec "$root/build/ci/bench/assets/bench_assets" "$@"
