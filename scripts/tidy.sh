#!/usr/bin/env bash
# The static check: clang-tidy with the project's .clang-tidy over the sources of engine/, orvel/
# and tools/ (tests are left out). Any finding fails. Slow on a small machine (each file is
# parsed again from scratch), so it runs on its own, not in scripts/test.sh.
#   scripts/tidy.sh                 every file
#   scripts/tidy.sh engine/ui ...   only the files under these folders
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset ci >/dev/null   # writes build/ci/compile_commands.json
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(engine orvel tools)
mapfile -t files < <(git ls-files -- "${folders[@]/%//*.cpp}")
[ ${#files[@]} -gt 0 ] || { echo "no sources under ${folders[*]}"; exit 1; }
echo "clang-tidy: ${#files[@]} files"
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p build/ci --quiet 2>/dev/null
