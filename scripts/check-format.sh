#!/usr/bin/env bash
# Checks that C++ sources follow .clang-format and the page's sources follow Prettier.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
git ls-files -z -- '*.cpp' '*.h' '*.cc' | xargs -0 -r clang-format --dry-run -Werror
(cd web && npx --no-install prettier --check . >/dev/null) || {
  (cd web && npx --no-install prettier --check .)
  exit 1
}
