#!/usr/bin/env bash
# Relay benchmark: starts the fake game server with a fresh test CA on a loopback port and runs
# bench_relay against it.
#
#   bench/relay/run.sh BUILD_DIR [bench_relay options...]
#   BENCH_RELAY_BEFORE_BINARY: another build's bench_relay (main's, say), run against the same server
#     in alternating runs with this one, the order swapped each time
#   BENCH_RELAY_RUNS (1, or 5 with a before binary): runs of each binary
# Pin it with the server on two cores when measuring: taskset -c 2,3 bench/relay/run.sh build/ci
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:?usage: run.sh BUILD_DIR [options]}"
shift
binary="$build/bench/relay/bench_relay"
[ -x "$binary" ] || { echo "no $binary; build the target bench_relay first" >&2; exit 2; }
before="${BENCH_RELAY_BEFORE_BINARY:-}"
[ -z "$before" ] || [ -x "$before" ] || { echo "no $before" >&2; exit 2; }
runs="${BENCH_RELAY_RUNS:-$([ -n "$before" ] && echo 5 || echo 1)}"

work="$(mktemp -d /tmp/pomizell-bench-relay.XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$root/tests/peers/game-server/gen-cert.sh" "$work"
mkfifo "$work/ready"
node "$root/tests/peers/game-server/server.js" --cert "$work/server.pem" --key "$work/server-key.pem" \
  --port 0 >"$work/ready" &
server_pid=$!
read -r line <"$work/ready"
port="$(sed -E 's/.*"port":([0-9]+).*/\1/' <<<"$line")"

# run NAME BINARY [options]: one run, its table shown, its ratio kept in $work/NAME.
run() {
  local name=$1 program=$2
  shift 2
  echo "== $name: $program"
  "$program" --port "$port" --ca "$work/ca.pem" "$@" | tee "$work/out"
  sed -nE 's/^ratio relay\/plain at the median: ([0-9.]+).*/\1/p' "$work/out" >>"$work/$name"
}

for ((i = 0; i < runs; i++)); do
  if [ -z "$before" ]; then
    run this "$binary" "$@"
  elif ((i % 2 == 0)); then
    run this "$binary" "$@"
    run before "$before" "$@"
  else
    run before "$before" "$@"
    run this "$binary" "$@"
  fi
done

# The median of the runs' ratios, with their range.
summary() {
  sort -n "$work/$1" | awk -v name="$1" '{ r[NR] = $1 }
    END { m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
          printf "%-7s relay/plain at the median, %d runs: %.3f [%.3f-%.3f]\n", name, NR, m, r[1], r[NR] }'
}
if ((runs > 1)) || [ -n "$before" ]; then
  echo
  summary this
  [ -z "$before" ] || summary before
fi
