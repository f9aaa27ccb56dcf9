#!/usr/bin/env bash
# Times, in one session and alternating, `orvel render` of the sample grid theme (75.5 s) with six
# 12-megapixel photos at 720 x 1280, and of a template export of the same length: the sparkle
# particle over a 75.5 s user video that keeps its own sound (a template plays at most 30 s of a
# song, so only a user video makes a template run that long), and prints median wall time, peak
# resident memory and seconds of work per second of video.
#   bench/slideshow/compare.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "${1:?usage: compare.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-1}
orvel="$build/tools/orvel/orvel"
content="$build/content"
[[ -x "$orvel" ]] || { echo "orvel is not built in $build" >&2; exit 1; }
[[ -f "$content/bundles/grid_moments.bundle" ]] ||
  { echo "the sample content is not built in $content (targets content_media content_bundles)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not on PATH" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (Debian package: time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Six 4000 x 3000 photos with grain, which is what makes phone photos expensive to decode.
photos=()
for i in 1 2 3 4 5 6; do
  ffmpeg -v error -y -f lavfi -i "gradients=s=4000x3000:seed=$i,noise=alls=20:allf=t" \
    -frames:v 1 -q:v 3 "$work/photo$i.jpg"
  photos+=("\"$work/photo$i.jpg\"")
done
list=$(IFS=,; echo "${photos[*]}")
cat > "$work/grid.json" <<JSON
{"slideshow": {"photos": [$list],
               "theme": "bundles/grid_moments.bundle?Moments?songs/beat_75s.wav?1?6",
               "texts": {"name": "Benchmark"}}}
JSON
# A phone's 75.5 s portrait clip with its own sound, as a camera writes it (H.264 and AAC).
ffmpeg -v error -y -f lavfi -i "testsrc2=s=720x1280:r=30:d=75.5" -f lavfi -i "sine=f=220:d=75.5" \
  -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"
cat > "$work/template.json" <<JSON
{"template": {"imagesPath": [], "ParticleBundlePath": "bundles/particle_sparkle.bundle",
              "PrefabName": "Sparkle", "IsUserPlusModual": "0", "SongPath": "", "CurrentSize": "0",
              "VideoPath": "$work/clip.mp4", "videoStartPosition": "0",
              "videoEndPosition": "75500", "IsVideo": "1"}}
JSON

for ((i = 1; i <= runs; i++)); do
  for kind in grid template; do
    (cd "$content" && /usr/bin/time -f "%e %M" -o "$work/t-$kind.$i" \
      "$orvel" render "$work/$kind.json" -o "$work/$kind.mp4" -y --quality 720 \
        --data-dir "$work/data" >/dev/null 2>"$work/log-$kind.$i") ||
      { echo "the $kind render failed:" >&2; tail -20 "$work/log-$kind.$i" >&2; exit 1; }
  done
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
length() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
for kind in grid template; do
  wall=$(cat "$work"/t-$kind.* | awk '{print $1}' | median)
  peak=$(cat "$work"/t-$kind.* | awk '{print $2}' | median)
  video=$(length "$work/$kind.mp4")
  awk -v k="$kind" -v w="$wall" -v p="$peak" -v v="$video" 'BEGIN {
    printf "%-8s video %6.2f s  wall %7.2f s  %.3f s per video second  peak %d MB\n",
           k, v, w, w / v, p / 1024 }'
done
