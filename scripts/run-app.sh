#!/usr/bin/env bash
# Builds the program in its release form and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target pomizell
exec "$root/build/release/host/pomizell"
