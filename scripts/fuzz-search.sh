#!/usr/bin/env bash
# Builds the search statement fuzz target with clang (libFuzzer) and runs it
# for a bounded time: scripts/fuzz-search.sh [SECONDS=60] [BUILD_DIR=build-fuzz]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir=${2:-$root/build-fuzz}
cmake -S "$root/fuzz/search" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir"
work=$(mktemp -d /tmp/talmo-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$root"/fuzz/search/corpus/* "$work"/
"$dir/fuzz_search_sql" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$dir/" "$work"
