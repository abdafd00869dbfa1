#!/usr/bin/env bash
# Builds everything and runs every test: ten desktop sessions started at once, host unit and
# end-to-end tests, the thread-sanitizer and address/undefined-behaviour-sanitizer builds of the
# host unit tests, the page's unit and browser tests, format checks and bounded fuzzing. Every stage runs even when an earlier one failed; a
# table of the stages, their times and results ends the output, and the exit status is non-zero
# when any stage failed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"
jobs="$(nproc)"

stage_names=()
stage_seconds=()
stage_results=()
started_at="$(date +%s)"

record() {
  stage_names+=("$1")
  stage_seconds+=("$2")
  if (($3 == 0)); then stage_results+=("passed"); else stage_results+=("FAILED ($3)"); fi
}

# run_stage NAME FUNCTION: runs FUNCTION in a subshell that stops at its first failing command, and
# records how long it took and whether it passed.
run_stage() {
  local started status
  printf '\n== %s (%s)\n' "$1" "$(date +%T)"
  started="$(date +%s)"
  set +e
  (
    set -euo pipefail
    "$2"
  )
  status=$?
  set -e
  record "$1" "$(($(date +%s) - started))" "$status"
}

# start_beside NAME FUNCTION [NAME FUNCTION]...: runs these stages one after another in the
# background at the lowest CPU priority, each into a log of its own, so that they take only the
# time the stages in the foreground leave unused. join_beside prints their logs and records them.
beside_dir="$(mktemp -d)"
trap 'rm -rf "$beside_dir"' EXIT
start_beside() {
  printf '\n== Started beside the next stages: %s (%s)\n' "$1" "$(date +%T)"
  (
    set +e
    renice -n 19 -p "$BASHPID" >/dev/null
    local index=0 started status
    while (($#)); do
      started="$(date +%s)"
      (
        set -euo pipefail
        "$2"
      ) >"$beside_dir/$index.log" 2>&1
      status=$?
      printf '%s\t%s\t%s\n' "$1" "$(($(date +%s) - started))" "$status" >>"$beside_dir/stages"
      index=$((index + 1))
      shift 2
    done
  ) &
  beside_pid=$!
}

join_beside() {
  local index=0 name seconds status
  wait "$beside_pid" || true
  [ -f "$beside_dir/stages" ] || return 0
  while IFS=$'\t' read -r name seconds status; do
    printf '\n== %s (ran beside the stages above)\n' "$name"
    cat "$beside_dir/$index.log"
    record "$name" "$seconds" "$status"
    index=$((index + 1))
  done <"$beside_dir/stages"
}

print_summary() {
  local i failed=0 total=$(($(date +%s) - started_at))
  printf '\n== Summary\n\n%-76s %7s  %s\n' "stage" "time" "result"
  for i in "${!stage_names[@]}"; do
    printf '%-76s %4d:%02d  %s\n' "${stage_names[$i]}" $((stage_seconds[i] / 60)) \
      $((stage_seconds[i] % 60)) "${stage_results[$i]}"
    [ "${stage_results[$i]}" = "passed" ] || failed=$((failed + 1))
  done
  printf '%-76s %4d:%02d  %s\n' "the whole run" $((total / 60)) $((total % 60)) \
    "$([ "$failed" -eq 0 ] && echo passed || echo "$failed FAILED")"
  return "$failed"
}

format() { "$root/scripts/check-format.sh"; }
desktop_sessions() { "$root/scripts/check-sessions.sh" 10; }

host_build() {
  cmake --preset ci >/dev/null
  cmake --build --preset ci -j "$jobs"
}

host_tests() { ctest --preset ci -j "$jobs"; }

clang_tidy() { "$root/scripts/clang-tidy.sh" build/ci; }

thread_sanitizer_build() {
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j "$jobs"
}

thread_sanitizer_tests() {
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan -j "$jobs"
}

address_sanitizer_build() {
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
}

address_sanitizer_tests() {
  ASAN_OPTIONS="detect_leaks=1 abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
    ctest --preset asan -j "$jobs"
}

windows_forms() { "$root/scripts/test-windows.sh"; }
page_units() { cd web && npm test; }
page_browser() { cd web && npm run test:browser; }
fuzzing() { "$root/scripts/fuzz.sh"; }

# Every benchmark once, for a few seconds, on the ci build: a benchmark that no longer runs fails
# the run. The figures of so short a run mean nothing.
benchmarks_once() {
  BENCH_ROUNDS=1 BENCH_SETTLE_MS=300 BENCH_STICKY_RUNS=1 "$root/bench/startup/run.sh"
  "$root/bench/assets/run.sh" 2
  BENCH_IDLE_MINUTES=0.02 BENCH_IDLE_ROUNDS=1 BENCH_IDLE_SETTLE_MS=300 "$root/bench/idle/run.sh"
  "$root/bench/relay/run.sh" build/ci --rounds 20 --threads 2 --calls 5
  BENCH_SOAK_MINUTES=0.15 BENCH_SOAK_SAMPLE_SECONDS=3 BENCH_SOAK_PANEL_SECONDS=1 \
    BENCH_SOAK_NOTE_SECONDS=4.5 "$root/bench/soak/run.sh"
}

run_stage "Format" format
run_stage "Ten desktop sessions started at once on two cores" desktop_sessions
run_stage "Host build (warnings as errors)" host_build
# The end-to-end suite mostly waits for windows and pages: the checks and builds that need no
# display fill the cores it leaves idle.
start_beside "clang-tidy over the host and configuration sources" clang_tidy \
  "Host unit tests' build with the thread sanitizer" thread_sanitizer_build \
  "Host unit tests' build with the address, leak and undefined-behaviour sanitizers" \
  address_sanitizer_build
run_stage "Host unit and end-to-end tests" host_tests
# So does the benchmarks' short run, while the builds beside go on.
run_stage "Benchmarks, each once for a few seconds" benchmarks_once
join_beside
run_stage "Host unit tests under the thread sanitizer" thread_sanitizer_tests
run_stage "Host unit tests under the address, leak and undefined-behaviour sanitizers" \
  address_sanitizer_tests
run_stage "Win32 shell forms under Wine" windows_forms
run_stage "Page unit tests" page_units
run_stage "Page browser tests" page_browser
if [ -x "$root/scripts/fuzz.sh" ]; then
  run_stage "Bounded fuzzing" fuzzing
fi

print_summary
