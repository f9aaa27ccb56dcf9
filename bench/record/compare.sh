#!/usr/bin/env bash
# Times a 900-frame 720 x 1280 recording by the recorder against the ffmpeg command line
# encoding the same raw frames with the same settings, alternating runs in one session, and
# prints median wall times, the ratio and peak memory of each.
#   bench/record/compare.sh BUILD_DIR [RUNS] [RECORDER_THREADS] [SLICE_THREADS]
# RECORDER_THREADS 0 is the recorder's default; SLICE_THREADS 1 uses slice instead of frame
# threads.
# BUILD_DIR is an optimised build holding record_bench/ (RelWithDebInfo or Release).
set -euo pipefail
build=${1:?usage: compare.sh BUILD_DIR [RUNS] [RECORDER_THREADS] [SLICE_THREADS]}
runs=${2:-3}
threads=${3:-0}
slices=${4:-0}
bench=$(find "$build" -name record_bench -type f -perm -u+x | head -1)
frames=$(find "$build" -name record_raw_frames -type f -perm -u+x | head -1)
[[ -x "$bench" && -x "$frames" ]] || { echo "record_bench/record_raw_frames not built in $build" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not on PATH" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (Debian package: time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bitrate=5909760
keyint=90  # 3 s at 30 fps

for ((i = 1; i <= runs; i++)); do
  "$frames" | /usr/bin/time -f "%e %M" -o "$work/t-ref.$i" \
    ffmpeg -v error -y -f rawvideo -pix_fmt rgba -s 720x1280 -r 30 -i - \
      -c:v libx264 -preset veryfast -b:v $bitrate -g $keyint -pix_fmt yuv420p "$work/ref.mp4"
  ORVEL_BENCH_OUT="$work/ours.mp4" /usr/bin/time -f "%e %M" -o "$work/t-ours.$i" \
    "$bench" --benchmark_filter="BM_Record900/$threads/$slices/" >/dev/null 2>"$work/log"
  echo "run $i: ffmpeg $(cut -d' ' -f1 "$work/t-ref.$i") s, recorder $(cut -d' ' -f1 "$work/t-ours.$i") s"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ref_s=$(cat "$work"/t-ref.* | cut -d' ' -f1 | median)
our_s=$(cat "$work"/t-ours.* | cut -d' ' -f1 | median)
ref_kb=$(cat "$work"/t-ref.* | cut -d' ' -f2 | median)
our_kb=$(cat "$work"/t-ours.* | cut -d' ' -f2 | median)
echo "ffmpeg CLI: median $ref_s s, peak $((ref_kb / 1024)) MB, file $(($(stat -c %s "$work/ref.mp4") / 1024)) KB"
echo "recorder:   median $our_s s, peak $((our_kb / 1024)) MB, file $(($(stat -c %s "$work/ours.mp4") / 1024)) KB (threads=$threads, slices=$slices)"
awk -v a="$our_s" -v b="$ref_s" 'BEGIN { printf "ratio recorder/ffmpeg: %.2f (target <= 1.30)\n", a / b }'
