#!/usr/bin/env bash
# Times `orvel render` of a 30 s 720 x 1280 template (six photos in a transition, a particle, a
# song cut) against the ffmpeg command line encoding the same number of raw 720 x 1280 frames
# (900, from record_raw_frames) and the same 30 s of the song with the same settings, alternating
# runs in one session, and prints median wall times, peak memory and the ratios; then the video's
# bitrate and its PSNR against a lossless render of the same request.
#   bench/export/compare.sh BUILD_DIR [RUNS] [API_LEVEL]
# BUILD_DIR is an optimised build (RelWithDebInfo or Release) holding tools/orvel/orvel,
# record_raw_frames and the generated content. API_LEVEL 24 (default) records the sound with the
# picture; 23 records the picture alone and the desktop host joins the song afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: compare.sh BUILD_DIR [RUNS] [API_LEVEL]}" && pwd)
runs=${2:-3}
api=${3:-24}
orvel="$build/tools/orvel/orvel"
frames=$(find "$build" -name record_raw_frames -type f -perm -u+x | head -1)
content="$build/content"
[[ -x "$orvel" && -x "$frames" ]] || { echo "orvel/record_raw_frames not built in $build" >&2; exit 1; }
[[ -f "$content/songs/beat_75s.wav" && -f "$content/bundles/transition_slide.bundle" ]] ||
  { echo "the sample content is not built in $content (targets content_media content_bundles)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not on PATH" >&2; exit 1; }
command -v ffprobe >/dev/null || { echo "ffprobe is not on PATH" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (Debian package: time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=30
bitrate=5909760  # the 720 quality's ceiling
crf=20           # the export's default constant quality
keyint=90  # 3 s at 30 fps

for ((i = 1; i <= runs; i++)); do
  "$frames" | /usr/bin/time -f "%e %M" -o "$work/t-ref.$i" \
    ffmpeg -v error -y -f rawvideo -pix_fmt rgba -s 720x1280 -r 30 -i - \
      -ss 10 -t $seconds -i "$content/songs/beat_75s.wav" -map 0:v -map 1:a \
      -c:v libx264 -preset veryfast -crf $crf -maxrate $bitrate -bufsize $((bitrate * 2)) -g $keyint \
      -pix_fmt yuv420p -c:a aac -b:a 128k \
      -movflags +faststart "$work/ref.mp4"
  (cd "$content" && /usr/bin/time -f "%e %M" -o "$work/t-ours.$i" \
    "$orvel" render "$here/request-30s.json" -o "$work/ours.mp4" --quality 720 --api-level "$api" \
      --data-dir "$work/data" >/dev/null 2>"$work/log.$i") ||
    { echo "orvel render failed:" >&2; tail -20 "$work/log.$i" >&2; exit 1; }
  echo "run $i: ffmpeg $(cut -d' ' -f1 "$work/t-ref.$i") s, orvel render $(cut -d' ' -f1 "$work/t-ours.$i") s"
done

# The picture quality of the default encode: PSNR against a lossless encode of the same frames.
(cd "$content" && "$orvel" render "$here/request-30s.json" -o "$work/lossless.mp4" --quality 720 \
  --api-level "$api" --crf 0 --bitrate 500000000 --data-dir "$work/data" >/dev/null 2>&1) ||
  { echo "the lossless render failed" >&2; exit 1; }
psnr=$(ffmpeg -nostats -i "$work/ours.mp4" -i "$work/lossless.mp4" -lavfi '[0:v][1:v]psnr' -f null - 2>&1 |
  grep -o 'average:[0-9.inf]*' | cut -d: -f2)
video_bps=$(ffprobe -v error -select_streams v:0 -show_entries stream=bit_rate -of csv=p=0 "$work/ours.mp4")

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ref_s=$(cat "$work"/t-ref.* | cut -d' ' -f1 | median)
our_s=$(cat "$work"/t-ours.* | cut -d' ' -f1 | median)
ref_kb=$(cat "$work"/t-ref.* | cut -d' ' -f2 | median)
our_kb=$(cat "$work"/t-ours.* | cut -d' ' -f2 | median)
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,nb_frames -of csv=p=0 "$work/ours.mp4")
echo "ffmpeg CLI:   median $ref_s s, peak $((ref_kb / 1024)) MB, file $(($(stat -c %s "$work/ref.mp4") / 1024)) KB"
echo "orvel render: median $our_s s, peak $((our_kb / 1024)) MB, file $(($(stat -c %s "$work/ours.mp4") / 1024)) KB ($size, API $api)"
awk -v a="$our_s" -v b="$ref_s" -v s="$seconds" -v m="$((our_kb / 1024))" 'BEGIN {
  printf "real time / render time: %.1fx (target >= 8)\n", s / a
  printf "ratio render/ffmpeg: %.2f (target <= 1.50)\n", a / b
  printf "render peak memory: %d MB (target < 400)\n", m
}'
awk -v b="$video_bps" -v p="$psnr" 'BEGIN {
  printf "video: %.2f Mbit/s (target <= 3.5), PSNR against lossless %s dB (target >= 40)\n", b / 1e6, p
}'
