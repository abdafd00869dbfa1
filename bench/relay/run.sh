#!/usr/bin/env bash
# Relay benchmark: starts the fake game server with a fresh test CA on a loopback port and runs
# bench_relay against it. Not part of the test run.
#
#   bench/relay/run.sh BUILD_DIR [bench_relay options...]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:?usage: run.sh BUILD_DIR [options]}"
shift
binary="$build/bench/relay/bench_relay"
[ -x "$binary" ] || { echo "no $binary; build the target bench_relay first" >&2; exit 2; }

work="$(mktemp -d /tmp/pomizell-bench-relay.XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$root/tests/fake-server/gen-cert.sh" "$work"
mkfifo "$work/ready"
node "$root/tests/fake-server/server.js" --cert "$work/server.pem" --key "$work/server-key.pem" \
  --port 0 >"$work/ready" &
server_pid=$!
read -r line <"$work/ready"
port="$(sed -E 's/.*"port":([0-9]+).*/\1/' <<<"$line")"

"$binary" --port "$port" --ca "$work/ca.pem" "$@"
