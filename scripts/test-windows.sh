#!/usr/bin/env bash
# Builds the Win32 shell forms and their test program with the mingw-w64 toolchain and runs the
# program under Wine on a throwaway Xvfb display, in a throwaway Wine prefix. Installs nothing: the
# packages are in scripts/debian-packages.txt. Exits non-zero when a check fails or time runs out.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
project="$root/host/shell/win32/project"
program="$root/build/win32/shell_win32/pomizell_shell_win32_test.exe"
limit_seconds="${POMIZELL_WINE_TIMEOUT:-100}"

find_tool() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null 2>&1; then command -v "$name"; return 0; fi
    if [ -x "/usr/lib/wine/$name" ]; then echo "/usr/lib/wine/$name"; return 0; fi
  done
  return 1
}
need() { echo "test-windows: $1 is missing (Debian package $2)" >&2; exit 1; }

command -v x86_64-w64-mingw32-g++-posix >/dev/null || need "the mingw-w64 compiler" g++-mingw-w64-x86-64-posix
wine="$(find_tool wine64)" || need "wine64" wine64
wineserver="$(find_tool wineserver64 wineserver)" || need "wineserver" wine64
command -v Xvfb >/dev/null || need "Xvfb" xvfb

(cd "$project" && cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$(nproc)")

scratch="$(mktemp -d /tmp/pomizell-wine.XXXXXX)"
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko install prompts on the first start of the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=""
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the pipe.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || { cat "$scratch/xvfb.log" >&2; echo "test-windows: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$scratch/display")"

status=0
(cd "$scratch" && timeout --kill-after=10 "$limit_seconds" "$wine" "$program" 2>"$scratch/wine.log") || status=$?
if [ "$status" -ne 0 ]; then
  [ "$status" -eq 124 ] && echo "test-windows: no result within ${limit_seconds} s" >&2
  sed 's/^/wine: /' "$scratch/wine.log" >&2
fi
exit "$status"
