#!/bin/sh
# Builds the libFuzzer targets with clang (preset "fuzz") and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]      (default 20)
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-20}"
targets="fuzz_url_parse fuzz_server_url fuzz_http_request_reader fuzz_json_reader"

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

status=0
for target in $targets; do
  binary="$(find build/fuzz -type f -name "$target" | head -n 1)"
  echo "== $target for ${seconds}s"
  # Inputs long enough to nest far past the readers' depth limit.
  if ! "$binary" -max_total_time="$seconds" -max_len=300000 -print_final_stats=1 \
    "$corpus_root/$target"; then
    status=1
  fi
done
exit $status
