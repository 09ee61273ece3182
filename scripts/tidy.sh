#!/usr/bin/env bash
# clang-tidy with the project's checks (.clang-tidy) over our own sources in
# the compile database of a build folder: scripts/tidy.sh BUILD_DIR
# Fails on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
files=$(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, sys
db, root = sys.argv[1], sys.argv[2]
for entry in json.load(open(db)):
    f = entry["file"]
    # Generated files (moc, resources) are not ours to fix.
    if f.startswith(root + "/") and "/build" not in f[len(root):] and "_autogen" not in f:
        print(f)
PY
)
[ -n "$files" ] || { echo "tidy: no sources in $build/compile_commands.json" >&2; exit 1; }
run-clang-tidy -quiet -p "$build" -j "$(nproc)" $files >"$build/tidy.log" 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' "$build/tidy.log" | grep -E "(warning|error):" | sort -u >&2
  echo "tidy: findings above (whole output in $build/tidy.log)" >&2
  exit 1
}
echo "tidy: no findings"
