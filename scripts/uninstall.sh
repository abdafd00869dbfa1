#!/usr/bin/env bash
# Removes what the last `scripts/install.sh` put down, and the folders it created, once empty.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake --build "$root/build/release" --target uninstall
