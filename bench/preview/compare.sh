#!/usr/bin/env bash
# The preview's two figures with the heavy inputs (six 4000 x 3000 photos with grain, a 4-minute
# song, the same cut from 10 s to 40 s): each run a fresh process of bench_preview_run, which
# loads the six-photo template twice and plays each load for FRAMES frames at 30 a second, and
# prints the median over the runs of
#   first load   the template message to the end of the frame in which the host hears
#                TemplateLoaded (the first frame of the playing preview), the process's first
#   reload       the same for the second template message of the same process
#   frame CPU    the main thread's CPU time of one frame of the playing preview (each run's own
#                median over its frames)
# Targets: first frame under 300 ms, frame under 4 ms.
#   bench/preview/compare.sh BUILD_DIR [RUNS] [FRAMES]
# BUILD_DIR is an optimised build (the ci preset or RelWithDebInfo) with
# bench/preview/bench_preview_run and the generated content. Needs ffmpeg.
set -euo pipefail
build=$(cd "${1:?usage: compare.sh BUILD_DIR [RUNS] [FRAMES]}" && pwd)
runs=${2:-5}
frames=${3:-300}
run="$build/bench/preview/bench_preview_run"
[[ -x "$run" ]] || { echo "bench_preview_run is not built in $build" >&2; exit 1; }
[[ -f "$build/content/songs/beat_75s.wav" ]] ||
  { echo "the sample content is not built in $build/content (target content_media)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not on PATH" >&2; exit 1; }

work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
# The heavy inputs, made as bench/export/yardsticks.sh makes them.
photos=()
for i in 1 2 3 4 5 6; do
  ffmpeg -v error -y -f lavfi -i "gradients=s=4000x3000:seed=$i,noise=alls=20:allf=t" \
    -frames:v 1 -q:v 3 "$work/photo$i.jpg" &
  photos+=("$work/photo$i.jpg")
done
wait
ffmpeg -v error -y -stream_loop 3 -i "$build/content/songs/beat_75s.wav" -t 240 "$work/song.wav"
list=$(IFS=,; echo "${photos[*]}")

for ((i = 1; i <= runs; i++)); do
  "$run" --photos "$list" --song "$work/song.wav" --loads 2 --frames "$frames" \
    >"$work/out.$i" 2>"$work/err.$i" || { echo "run $i failed:" >&2; tail -20 "$work/err.$i" >&2; exit 1; }
  echo "run $i: $(grep -o 'first frame [0-9.]* ms' "$work/out.$i" | paste -sd' ')"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
field() { grep "^load $1:" "$work"/out.* | sed -n "s/.*$2 \([0-9.]*\) ms.*/\1/p" | median; }
printf 'first load  %7.1f ms\n' "$(field 1 'first frame')"
printf 'reload      %7.1f ms\n' "$(field 2 'first frame')"
printf 'frame CPU   %7.2f ms (median), %.2f ms (90th percentile)\n' \
  "$(cat "$work"/out.* | grep '^load' | sed -n 's/.*CPU median \([0-9.]*\) ms.*/\1/p' | median)" \
  "$(cat "$work"/out.* | grep '^load' | sed -n 's/.*p90 \([0-9.]*\) ms.*/\1/p' | median)"
