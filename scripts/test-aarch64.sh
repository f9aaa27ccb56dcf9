#!/usr/bin/env bash
# The AArch64 run: cross-builds the preset aarch64 (scripts/install-cross.sh installs what it
# needs), runs the unit, media and render tests under qemu-user, then the e2e ones (skipped with
# ORVEL_AARCH64_E2E=0: they are most of the time), then compares the results that must not
# depend on the processor between a native build (preset ci) and the emulated one. Slow: not
# part of scripts/test.sh; run it when the engine changes and put its last figures in
# docs/platform.md.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
start=$(date +%s)
phase=$start
times=()
lap() {  # lap NAME: how long the phase that ends now took
  local now
  now=$(date +%s)
  times+=("$1 $((now - phase)) s")
  phase=$now
}
# Several tests use fixed names in the temporary folder: keep them away from other runs.
if [ -z "${TMPDIR:-}" ]; then
  export TMPDIR=$PWD/build/aarch64/tmp
  mkdir -p "$TMPDIR"
fi

cmake --preset aarch64 >/dev/null
cmake --build --preset aarch64 -j "$jobs"
lap build
# A failing test does not stop the rest; every part decides the exit status.
tests_ok=1
ctest --preset aarch64 -j "$jobs" || tests_ok=0
lap "unit, media and render tests"
if [ "${ORVEL_AARCH64_E2E:-1}" != 0 ]; then
  ctest --preset aarch64-e2e -j "$jobs" || tests_ok=0
  lap "e2e tests"
fi

# The native side of the comparison: the digest tool and the desktop tool of the ci build.
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs" --target orvel-digest orvel content_media

native=build/ci
cross=build/aarch64
emulate=(cmake/run-aarch64.sh)
out=$cross/compare
rm -rf "$out"
mkdir -p "$out/native" "$out/aarch64"

# Both sides read the same inputs: the native build's sample songs and the source documents.
songs=("$native"/content/songs/*.wav)
run_digests() {  # run_digests OUT-DIR PROGRAM...
  local dir=$1
  shift
  {
    "$@" particles
    "$@" spectrum "${songs[@]}"
    "$@" glyphs
    "$@" documents "$native/content" scenes content/bundles tests/orvel/export/bundles
    "$@" records
  } >"$dir/digests.txt"
}
ORVEL_DIGEST_DUMP=$out/native run_digests "$out/native" "$native/tests/portable/orvel-digest"
ORVEL_DIGEST_DUMP=$out/aarch64 run_digests "$out/aarch64" "${emulate[@]}" "$cross/tests/portable/orvel-digest"
# How far apart the float results are, and whether within their documented tolerance.
"$native/tests/portable/orvel-digest" compare "$out/native" "$out/aarch64" >"$out/distances.txt" || true

# Bundle packing: every sample bundle packed on both sides must come out byte for byte the same.
for dir in content/bundles/*/ tests/orvel/export/bundles/*/; do
  name=$(basename "$dir")
  "$native/tools/orvel/orvel" bundle pack "$dir" -o "$out/native/$name.bundle" >/dev/null
  "${emulate[@]}" "$cross/tools/orvel/orvel" bundle pack "$dir" -o "$out/aarch64/$name.bundle" >/dev/null
  echo "bundle.$name $(sha256sum <"$out/native/$name.bundle" | cut -c1-16)" >>"$out/native/digests.txt"
  echo "bundle.$name $(sha256sum <"$out/aarch64/$name.bundle" | cut -c1-16)" >>"$out/aarch64/digests.txt"
done

same=0
tolerated=0
differ=0
while IFS= read -r line; do
  name=${line%% *}
  other=$(grep -m1 "^$name " "$out/aarch64/digests.txt" || true)
  if [ "$line" = "$other" ]; then
    same=$((same + 1))
  elif grep -q "^$name: .*, within the tolerance" "$out/distances.txt"; then
    tolerated=$((tolerated + 1))
    echo "within tolerance: $(grep "^$name: " "$out/distances.txt")"
  else
    differ=$((differ + 1))
    echo "DIFFERS native:  $line"
    echo "        aarch64: ${other:-(missing)}"
    grep "^$name: " "$out/distances.txt" || true
  fi
done <"$out/native/digests.txt"

lap "native build and comparison"
echo "aarch64 comparison: $((same + tolerated)) passed, $differ failed ($same bit for bit, $tolerated within tolerance)"
printf 'aarch64 %s\n' "${times[@]}"
echo "aarch64 run took $(($(date +%s) - start)) s"
[ "$differ" -eq 0 ] && [ "$tests_ok" -eq 1 ]
