#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the host, configuration and base sources
# (not their tests or fuzz targets), in parallel, on the compile commands of a build folder.
# Findings in third-party headers are not shown; ours count as errors.
#   scripts/clang-tidy.sh [BUILD_DIR]      (default build/ci)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${1:-build/ci}"
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json" >&2; exit 2; }

python3 - "$build/compile_commands.json" "$root" >"$build/clang-tidy-files.txt" <<'PY'
import json, re, sys
root = sys.argv[2].rstrip("/") + "/"
ours = re.compile(r"^(host|config|base)/")
skipped = re.compile(r"/(tests|fuzz)/")
files = set()
for entry in json.load(open(sys.argv[1])):
    path = entry["file"]
    if path.startswith(root):
        relative = path[len(root):]
        if ours.match(relative) and not skipped.search(relative):
            files.add(path)
print("\n".join(sorted(files)))
PY

xargs -a "$build/clang-tidy-files.txt" -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet
