#!/usr/bin/env bash
# Installs what is missing, builds the release configuration (with the sample catalogue), then
# runs the preview headless as the host app would: a sample particle template with a sample song
# is loaded by a host message, the host calls are printed as JSON lines, and the preview screen
# after five seconds is written to build/release/demo/preview.png. Then the main job: a sample
# template (a transition over six photos, a particle, a 12 s cut of a song) rendered to
# build/release/demo/music-video.mp4 the way the app exports it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
root=$(pwd)
mkdir -p build/release/demo
# The preview script names the catalogue's files relative to the generated content folder; the
# render request's relative paths are looked up beside it, then in that catalogue.
cd build/release/content
"$root/build/release/tools/orvel/orvel" snapshot --scene _PreviewScreen --frames 150 \
  --script "$root/content/scripts/demo-template.jsonl" --screen --host-calls \
  -o "$root/build/release/demo/preview.png" --data-dir "$root/build/release/demo/data"
echo "preview written to build/release/demo/preview.png"
"$root/build/release/tools/orvel/orvel" render "$root/content/requests/transition-six-photos.json" \
  -o "$root/build/release/demo/music-video.mp4" --data-dir "$root/build/release/demo/data"
echo "music video written to build/release/demo/music-video.mp4"
