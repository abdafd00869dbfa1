#!/usr/bin/env bash
# Builds everything and runs every test: host unit and end-to-end tests, the thread-sanitizer and
# address/undefined-behaviour-sanitizer builds of the host unit tests, the page's unit and browser
# tests, format checks and bounded fuzzing. Exits non-zero on the first failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"
jobs="$(nproc)"

step() { printf '\n== %s (%s)\n' "$*" "$(date +%T)"; }

step "Format"
"$root/scripts/check-format.sh"

step "Host build (warnings as errors) and tests"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

step "clang-tidy over the host and configuration sources"
"$root/scripts/clang-tidy.sh" build/ci

step "Host unit tests under the thread sanitizer"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan -j "$jobs"

step "Host unit tests under the address, leak and undefined-behaviour sanitizers"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS="detect_leaks=1 abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
  ctest --preset asan -j "$jobs"

step "Win32 shell forms under Wine"
"$root/scripts/test-windows.sh"

step "Page unit tests"
(cd web && npm test)

step "Page browser tests"
(cd web && npm run test:browser)

if [ -x "$root/scripts/fuzz.sh" ]; then
  step "Bounded fuzzing"
  "$root/scripts/fuzz.sh"
fi

step "Done"
