#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the demo headless,
# printing the host calls the core makes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec build/release/tools/orvel/orvel run --scene demo --frames 120 --data-dir build/release/demo-data
