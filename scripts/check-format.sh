#!/usr/bin/env bash
# Checks that C++ sources follow .clang-format, the page's sources follow Prettier and its lint rules.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
git ls-files -z -- '*.cpp' '*.h' '*.cc' | xargs -0 -r clang-format --dry-run -Werror
prettier="web/node_modules/.bin/prettier"
scripts=(web "tests/**/*.{mjs,js}" "bench/**/*.mjs" "host/shell/scripts/*.js")
"$prettier" --config web/.prettierrc.json --ignore-path web/.prettierignore --check "${scripts[@]}" >/dev/null || {
  "$prettier" --config web/.prettierrc.json --ignore-path web/.prettierignore --check "${scripts[@]}"
  exit 1
}
# The page's lint rules (TypeScript, React hooks, the layers, the host door and the React-free server rules).
(cd web && node_modules/.bin/eslint --max-warnings 0 .)
