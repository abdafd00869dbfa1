#!/bin/sh
# Builds the libFuzzer targets with clang (preset "fuzz") and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]      (default 10; the eight targets run as many
#   at once as there are cores)
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-10}"
targets="fuzz_url_parse fuzz_server_url fuzz_http_request_reader fuzz_json_reader
fuzz_update_manifest fuzz_minisign_reader fuzz_version_order fuzz_layout_store_reader"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target $targets

corpus_root="build/fuzz/corpus"
seed() {
  mkdir -p "$corpus_root/$1"
  printf '%s' "$2" >"$corpus_root/$1/seed-$3"
}
seed fuzz_url_parse 'https://user:pw@[::1]:8443/a/./b/../c?q=1#f' 1
seed fuzz_url_parse 'file:///C|/x/%2e%2E/y' 2
seed fuzz_server_url 'https://orilune.example/api/pomizell/desktop-snapshot' 1
seed fuzz_server_url 'HTTPS://ORILUNE.example:8443/api/relay/room?path=firefly%2Foverlay' 2
seed fuzz_server_url 'https://orilune.example/api/games/pomi-dash/room?view=overlay&' 3
seed fuzz_http_request_reader '{"method":"POST","url":"https://orilune.example/api/pomizell/messages","body":{"b":1,"a":[null]}}' 1
seed fuzz_http_request_reader '["GET","https://orilune.example/api/onair",null]' 2
seed fuzz_json_reader '{"command":"http_request","args":{"request":{"method":"GET","url":"u"}}}' 1
seed fuzz_json_reader "$(printf '%.0s[' $(seq 70))1$(printf '%.0s]' $(seq 70))" 2
seed fuzz_json_reader '["\ud800","\ud83d\ude00",{"k":1,"k":2}]' 3
seed fuzz_update_manifest '{"version":"0.7.32-rc.1","pubDate":"2026-12-16T09:00:00Z","notes":"n","platforms":{"linux-x86_64":{"url":"https://orilune.example/p","signature":"c2ln"}}}' 1
seed fuzz_update_manifest '{"version":"0.7.32","version":"0.7.99","platforms":{}}' 2
seed fuzz_version_order "$(printf '0.7.31\n1.0.0-alpha.1\n1.0.0-alpha.beta+b.5')" 1
seed fuzz_version_order "$(printf '0.7.9\n0.7.10-rc.11\n0.7.10-rc.2')" 2
seed fuzz_layout_store_reader '{"version": 2, "windows": {"main": {"x": -1, "y": 2, "width": 300, "height": 200, "open": true, "alwaysOnTop": false}}}' 1
seed fuzz_layout_store_reader '{"version": 1, "windows": {"sticky-\u00e9": {"x": 0, "y": 0, "width": 220, "height": 180, "open": false, "alwaysOnTop": true}}}' 2
# A key pair and a signature made now by minisign: the files as they are, before Base64.
keys="$(mktemp -d)"
logs="$(mktemp -d)"
trap 'rm -rf "$keys" "$logs"' EXIT
printf 'build' >"$keys/artifact"
minisign -G -W -p "$keys/key.pub" -s "$keys/key.sec" >/dev/null
minisign -S -s "$keys/key.sec" -m "$keys/artifact" \
  -t "$(printf 'timestamp:1\tfile:artifact\tversion:0.7.32\tplatform:linux-x86_64')" >/dev/null
mkdir -p "$corpus_root/fuzz_minisign_reader"
cp "$keys/artifact.minisig" "$corpus_root/fuzz_minisign_reader/seed-1"
cp "$keys/key.pub" "$corpus_root/fuzz_minisign_reader/seed-2"

# The targets run side by side, as many at once as there are cores; each one's output is shown
# whole once they have all ended.
fuzz_target() {
  binary="$(find build/fuzz -type f -name "$1" | head -n 1)"
  # Inputs long enough to nest far past the readers' depth limit.
  if ! "$binary" -max_total_time="$seconds" -max_len=300000 -print_final_stats=1 \
    "$corpus_root/$1" >"$logs/$1.log" 2>&1; then
    echo "$1" >>"$logs/failed"
  fi
}
at_once="$(nproc)"
running=0
for target in $targets; do
  fuzz_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$at_once" ]; then
    wait
    running=0
  fi
done
wait

for target in $targets; do
  echo "== $target for ${seconds}s"
  cat "$logs/$target.log"
done
if [ -s "$logs/failed" ]; then
  echo "failed: $(tr '\n' ' ' <"$logs/failed")"
  exit 1
fi
