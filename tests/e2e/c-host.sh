#!/usr/bin/env bash
# The example C host as an app developer builds it: the package installed to a fresh prefix, the
# example configured with that prefix only and built, then run. Its frame must equal, pixel for
# pixel, what `orvel snapshot` draws of the same scene after the same number of frames, and its
# export must be an MP4 that ffprobe reads and ffmpeg decodes.
#   c-host.sh BUILD_DIR SOURCE_DIR ORVEL_EXE CMAKE GENERATOR
set -euo pipefail
build=$1 source=$2 orvel=$3 cmake=$4 generator=$5
frames=45 size=360x640

work=$(mktemp -d "${TMPDIR:-/tmp}/orvel-c-host.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "c-host: $*" >&2; exit 1; }

# Without the static archive (hundreds of MB with debug information), which the shared
# library's users do not need.
for component in runtime dev samples; do
  "$cmake" --install "$build" --prefix "$work/prefix" --component $component --strip >>"$work/install.log" ||
    { cat "$work/install.log"; fail "installing $component failed"; }
done
for f in include/orvel/app/CApi.h share/orvel/scenes/Launch.json share/orvel/assets/songs/builtin.wav; do
  [[ -f $work/prefix/$f ]] || fail "the install has no $f"
done
lib=$(find "$work/prefix" -name 'liborvel.so.*.*' | head -1)
[[ -n $lib ]] || fail "the install has no liborvel.so"
# Only the C API leaves the shared library.
if nm -D --defined-only "$lib" | awk '$2 ~ /[TDBRW]/ {print $3}' | grep -v '^orvel_' | grep -v '^ORVEL_' >"$work/extra.txt"; then
  fail "liborvel.so exports more than the C API: $(head -5 "$work/extra.txt" | tr '\n' ' ')"
fi
pkg=$(find "$work/prefix" -name orvel.pc | head -1)
[[ $(PKG_CONFIG_PATH=$(dirname "$pkg") pkg-config --variable=scenesdir orvel) -ef $work/prefix/share/orvel/scenes ]] ||
  fail "orvel.pc does not name the installed scenes folder"

# Configured with the install prefix only: nothing of this build tree is reachable from there.
env -u ORVEL_SCENES -u ORVEL_ASSETS "$cmake" -S "$source/examples/c-host" -B "$work/example" -G "$generator" \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "the example does not configure against the install"; }
"$cmake" --build "$work/example" >"$work/example-build.log" 2>&1 ||
  { cat "$work/example-build.log"; fail "the example does not build against the install"; }

# A sanitizer build's library needs its runtimes loaded before anything else, and a plain C
# program does not link them: they are preloaded (the sanitize script's build only).
preload=$(ldd "$lib" | awk '/lib(asan|ubsan)\.so/ {print $3}' | paste -sd: -)

cd "$work"
env -u ORVEL_SCENES -u ORVEL_ASSETS ${preload:+LD_PRELOAD=$preload} "$work/example/orvel-c-host" --data "$work/data" --frames $frames --size $size \
  --frame-out "$work/frame.rgba" --song "$work/prefix/share/orvel/samples/songs/beat_20s.wav" \
  >"$work/host.out" 2>"$work/host.err" || { cat "$work/host.out" "$work/host.err"; fail "the example failed"; }
cat "$work/host.out"

"$orvel" snapshot --scene Launch --frames $frames --screen --width ${size%x*} --height ${size#*x} \
  --data-dir "$work/snapshot-data" -o "$work/snapshot.png" >/dev/null 2>"$work/snapshot.err" ||
  { cat "$work/snapshot.err"; fail "orvel snapshot failed"; }
ffmpeg -v error -i "$work/snapshot.png" -f rawvideo -pix_fmt rgba -y "$work/snapshot.rgba"
cmp -s "$work/frame.rgba" "$work/snapshot.rgba" ||
  fail "the example's frame differs from orvel snapshot's ($(cmp "$work/frame.rgba" "$work/snapshot.rgba" 2>&1 | head -1))"
# A frame of one colour would match trivially: by frame 45 the preview scene, with its labels, is up.
colours=$(od -An -v -tx4 -w4 "$work/frame.rgba" | sort -u | head -3 | wc -l)
[[ $colours -ge 2 ]] || fail "the frame is a single colour"

mp4=$(sed -n 's/^export: \(.*\) (.*)$/\1/p' "$work/host.out")
[[ -f $mp4 ]] || fail "the example named no export file"
info=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -show_entries format=format_name,duration -of default=nw=1 "$mp4")
grep -q '^codec_name=h264$' <<<"$info" || fail "the export has no H.264 picture: $info"
grep -q '^height=640$' <<<"$info" || fail "the export is not 360 lines (9:16, 360 x 640): $info"
grep -q '^format_name=.*mp4' <<<"$info" || fail "the export is not an MP4: $info"
duration=$(sed -n 's/^duration=//p' <<<"$info")
awk -v d="$duration" 'BEGIN { exit !(d >= 0.9 && d <= 1.5) }' || fail "the export lasts $duration s, not the 1 s cut"
decoded=$(ffmpeg -v error -i "$mp4" -f null - 2>&1)
[[ -z $decoded ]] || fail "the export does not decode cleanly: $decoded"
echo "c-host: frame equals orvel snapshot's; export $duration s"
