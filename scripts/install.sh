#!/usr/bin/env bash
# Builds the program in its release form and installs it as a desktop application for the current
# user: the program, its desktop entry and its icons under ~/.local (or under the prefix given as
# the first argument). `scripts/uninstall.sh` removes them again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target pomizell
cmake --install build/release ${1:+--prefix "$1"}
