#!/usr/bin/env bash
# Installs what is missing, builds the test configuration and runs every test (unit, render,
# media, e2e). Sanitizer builds are separate: cmake --workflow ... or scripts/sanitize.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"
