#!/bin/sh
# Builds the libFuzzer targets with clang (preset "fuzz") and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]      (default 20)
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-20}"
targets="fuzz_url_parse fuzz_server_url fuzz_http_request_reader"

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

status=0
for target in $targets; do
  binary="$(find build/fuzz -type f -name "$target" | head -n 1)"
  echo "== $target for ${seconds}s"
  if ! "$binary" -max_total_time="$seconds" -print_final_stats=1 "$corpus_root/$target"; then
    status=1
  fi
done
exit $status
