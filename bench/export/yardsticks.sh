#!/usr/bin/env bash
# Times `orvel render` of the heavy case (the bench request with six 12-megapixel photos and a
# 4-minute song, the same 30 s cut, 720 x 1280) against three other programs making a 30 s
# 720 x 1280 video of the same photos and song with the same x264 settings, each as a whole
# process, in turn (export, melt, xfade, plain, export, ...) in one session:
#   melt    melt's slideshow of the six photos (luma mixes, the song's cut), real_time=-1
#   xfade   ffmpeg's xfade slideshow (slide-left), each photo decoded and scaled once
#   plain   export_plain_encode: the export's own pictures (from a lossless render) and the
#           song's cut encoded from files in memory by the project's encoder: the encoder alone
# and prints median wall and CPU seconds, peak memory and the ratios export / each.
#   bench/export/yardsticks.sh BUILD_DIR [RUNS] [CPUS]
#   bench/export/yardsticks.sh --prepare BUILD_DIR DIR
# CPUS pins every command (taskset -c CPUS, e.g. 0,1). --prepare only makes the inputs in DIR
# (about 1.4 GB; a memory file system, so that the plain encode reads from memory) and writes
# DIR/run-{export,melt,xfade,plain}.sh, one command each, for timing them another way.
# BUILD_DIR is an optimised build (the ci preset or RelWithDebInfo) with tools/orvel/orvel,
# bench/export/export_plain_encode and the generated content. Needs ffmpeg, melt, /usr/bin/time
# (bench/packages.txt).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prepare_only=
if [[ ${1:-} == --prepare ]]; then
  prepare_only=1
  shift
fi
build=$(cd "${1:?usage: yardsticks.sh BUILD_DIR [RUNS] [CPUS] | --prepare BUILD_DIR DIR}" && pwd)
orvel="$build/tools/orvel/orvel"
plain="$build/bench/export/export_plain_encode"
content="$build/content"
[[ -x "$orvel" && -x "$plain" ]] || { echo "orvel/export_plain_encode not built in $build" >&2; exit 1; }
[[ -f "$content/songs/beat_75s.wav" && -f "$content/bundles/transition_slide.bundle" ]] ||
  { echo "the sample content is not built in $content (targets content_media content_bundles)" >&2; exit 1; }
for tool in ffmpeg ffprobe melt; do
  command -v $tool >/dev/null || { echo "$tool is not on PATH (bench/packages.txt)" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (Debian package: time)" >&2; exit 1; }

if [[ -n $prepare_only ]]; then
  work=${2:?usage: yardsticks.sh --prepare BUILD_DIR DIR}
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
  runs=0
  pin=()
else
  runs=${2:-3}
  pin=()
  [[ -n ${3:-} ]] && pin=(taskset -c "$3")
  work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

crf=20
bitrate=5909760  # the 720 quality's ceiling
keyint=90        # 3 s at 30 fps
x264=(-c:v libx264 -preset veryfast -crf $crf -maxrate $bitrate -bufsize $((bitrate * 2)) -g $keyint
  -pix_fmt yuv420p -c:a aac -b:a 128k -movflags +faststart)

# The heavy inputs: 4000 x 3000 photos with grain (what makes phone photos costly to decode) and
# the sample song looped to 4 minutes.
photos=()
for i in 1 2 3 4 5 6; do
  [[ -f "$work/photo$i.jpg" ]] || ffmpeg -v error -y -f lavfi -i "gradients=s=4000x3000:seed=$i,noise=alls=20:allf=t" \
    -frames:v 1 -q:v 3 "$work/photo$i.jpg" &
  photos+=("$work/photo$i.jpg")
done
wait
[[ -f "$work/song.wav" ]] ||
  ffmpeg -v error -y -stream_loop 3 -i "$content/songs/beat_75s.wav" -t 240 "$work/song.wav"
python3 - "$here/request-30s.json" "$work" > "$work/request.json" <<'PY'
import json, sys
request = json.load(open(sys.argv[1]))
request["template"]["imagesPath"] = [f"{sys.argv[2]}/photo{i}.jpg" for i in range(1, 7)]
request["template"]["SongPath"] = f"{sys.argv[2]}/song.wav"
print(json.dumps(request))
PY

# The plain encode's input: the export's own pictures, losslessly, as raw yuv420p, and the cut.
if [[ ! -f "$work/frames.yuv" ]]; then
  (cd "$content" && "$orvel" render "$work/request.json" -o "$work/lossless.mp4" -y --quality 720 \
    --crf 0 --bitrate 500000000 --data-dir "$work/data" >/dev/null 2>"$work/lossless.log") ||
    { echo "the lossless render failed:" >&2; tail -20 "$work/lossless.log" >&2; exit 1; }
  ffmpeg -v error -y -i "$work/lossless.mp4" -f rawvideo -pix_fmt yuv420p "$work/frames.yuv"
  rm "$work/lossless.mp4"
fi
[[ -f "$work/sound.f32" ]] ||
  ffmpeg -v error -y -ss 10 -t 30 -i "$work/song.wav" -f f32le -ac 2 -ar 44100 "$work/sound.f32"

cat > "$work/portrait.profile" <<'PROFILE'
description=720x1280 30 fps
frame_rate_num=30
frame_rate_den=1
width=720
height=1280
progressive=1
sample_aspect_num=1
sample_aspect_den=1
display_aspect_num=9
display_aspect_den=16
colorspace=709
PROFILE
# melt: 165 frames a photo with 15-frame mixes, cut to 900 frames; the song from 10 s.
melt_clips=()
for i in 1 2 3 4 5 6; do
  melt_clips+=("${photos[i - 1]}" out=164)
  ((i > 1)) && melt_clips+=(-mix 15 -mixer luma)
done
# xfade: each photo decoded once, fitted and padded to the frame, then repeated for 5.5 s.
filter=
inputs=()
for i in 0 1 2 3 4 5; do
  inputs+=(-i "${photos[i]}")
  filter+="[$i:v]scale=720:1280:force_original_aspect_ratio=decrease,pad=720:1280:(ow-iw)/2:(oh-ih)/2,"
  filter+="setsar=1,format=yuv420p,loop=loop=164:size=1:start=0,settb=1/30,setpts=N,fps=30[v$i];"
done
last=v0
for i in 1 2 3 4 5; do
  filter+="[$last][v$i]xfade=transition=slideleft:duration=0.5:offset=$((i * 5))[x$i];"
  last=x$i
done
echo "${filter%;}" > "$work/xfade.filter"

quote() { printf '%q ' "$@"; }
{
  echo "cd $(quote "$content") && exec $(quote "$orvel" render "$work/request.json" -o "$work/export.mp4" -y \
    --quality 720 --data-dir "$work/data" -q)"
} > "$work/run-export.sh"
echo "exec $(quote melt -silent -quiet -profile "$work/portrait.profile" "${melt_clips[@]}" \
  -audio-track "$work/song.wav" in=300 out=1199 -consumer "avformat:$work/melt.mp4" out=899 \
  vcodec=libx264 preset=veryfast crf=$crf maxrate=$bitrate bufsize=$((bitrate * 2)) g=$keyint \
  acodec=aac ab=128k real_time=-1 movflags=+faststart) >/dev/null 2>&1" > "$work/run-melt.sh"
echo "exec $(quote ffmpeg -v error -y "${inputs[@]}" -ss 10 -t 30 -i "$work/song.wav" \
  -filter_complex_script "$work/xfade.filter" -map "[$last]" -map 6:a -t 30 "${x264[@]}" \
  "$work/xfade.mp4")" > "$work/run-xfade.sh"
echo "exec $(quote "$plain" "$work/frames.yuv" "$work/sound.f32" "$work/plain.mp4")" > "$work/run-plain.sh"
chmod +x "$work"/run-*.sh
if [[ -n $prepare_only ]]; then
  echo "inputs and run-{export,melt,xfade,plain}.sh in $work"
  exit 0
fi

kinds=(export melt xfade plain)
for ((i = 1; i <= runs; i++)); do
  for kind in "${kinds[@]}"; do
    /usr/bin/time -f "%e %U %S %M" -o "$work/t-$kind.$i" "${pin[@]}" bash "$work/run-$kind.sh" \
      >"$work/log-$kind.$i" 2>&1 || { echo "$kind failed:" >&2; tail -20 "$work/log-$kind.$i" >&2; exit 1; }
  done
  echo "run $i: $(for kind in "${kinds[@]}"; do printf '%s %s s  ' $kind "$(cut -d' ' -f1 "$work/t-$kind.$i")"; done)"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
declare -A wall
echo "${pin[*]:+pinned: ${pin[*]}}"
for kind in "${kinds[@]}"; do
  wall[$kind]=$(cut -d' ' -f1 "$work"/t-$kind.* | median)
  cpu=$(awk '{ print $2 + $3 }' "$work"/t-$kind.* | median)
  peak=$(cut -d' ' -f4 "$work"/t-$kind.* | median)
  frames=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$work/$kind.mp4")
  printf '%-7s wall %6.2f s  CPU %6.1f s  peak %5d MiB  %s frames\n' $kind "${wall[$kind]}" "$cpu" \
    $((peak / 1024)) "$frames"
done
# Targets: export / melt <= 1.0 on all cores (<= 1.5 on 2), export / plain <= 1.2.
for kind in melt xfade plain; do
  awk -v a="${wall[export]}" -v b="${wall[$kind]}" -v k=$kind 'BEGIN { printf "export / %s: %.2f\n", k, a / b }'
done
