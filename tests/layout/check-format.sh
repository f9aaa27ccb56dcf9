#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what clang-format makes of it with the project's
# .clang-format, and lists the files. Mend with: clang-format -i FILE...
set -uo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root" || exit 2
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/install-deps.sh installs it)"; exit 2; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
else
  mapfile -t files < <(find engine orvel tools tests bench fuzz examples content -name '*.cpp' -o -name '*.h' -o -name '*.c' 2>/dev/null)
fi
bad=$(printf '%s\n' "${files[@]}" | xargs -P 4 -n 40 clang-format --dry-run 2>&1 | grep -oE '^[^:]+\.(cpp|h|c):' | sort -u | tr -d ':')
if [ -n "$bad" ]; then
  echo "these files are not formatted (clang-format -i them):"
  echo "$bad"
  exit 1
fi
echo "${#files[@]} files formatted"
