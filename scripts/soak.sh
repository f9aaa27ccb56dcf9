#!/usr/bin/env bash
# The soak test, run by hand (never in CI): one long preview run fed random and malformed host
# messages and template loads for a stated time, with its resident memory sampled, while
# exports of the sample request run one after another beside it. docs/testing.md explains the
# figures it prints.
#   scripts/soak.sh [MINUTES] [SEED]     (default 30 minutes, seed 1; build the ci preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
seed=${2:-1}
seconds=$((minutes * 60))
build=build/ci
orvel=${SOAK_ORVEL:-$PWD/$build/tools/orvel/orvel}  # a copy keeps a rebuild from replacing it mid-run
content=$PWD/$build/content
[[ -x $orvel && -d $content/bundles ]] || { echo "soak: build the ci preset first (README)"; exit 2; }
out=${SOAK_DIR:-/tmp/orvel-soak-$$}
rm -rf "$out"
mkdir -p "$out/data" "$out/exports"
echo "soak: $minutes min, seed $seed, output in $out"

# The preview run: frames as fast as the clock steps them; more than the time allows, so it is
# ended by the script when the time is up (a crash before that is a finding).
python3 tools/soak/messages.py --content "$content" --seconds "$seconds" --seed "$seed" |
  "$orvel" run --scene _PreviewScreen --stdin --frames 10000000 --data-dir "$out/data" \
    --scenes-dir "$PWD/scenes" --assets-dir "$content" \
    >"$out/run.out" 2>"$out/run.err" &
orvel_pid=$!  # the last command of the pipeline

# Exports beside it: the sample request at 360p, each checked with ffprobe, peak memory from
# /usr/bin/time.
# In a session of its own so that the end of the soak stops the export under way with it.
request=$PWD/content/requests/transition-six-photos.json
scenes=$PWD/scenes
export orvel content out request scenes
setsid bash -c '
  cd "$content"
  n=0
  while :; do
    n=$((n + 1))
    if /usr/bin/time -v -o "$out/exports/time-$n.txt" "$orvel" render "$request" \
         -o "$out/exports/export.mp4" -y --quality 360 --data-dir "$out/exports/data" \
         --scenes-dir "$scenes" --assets-dir "$content" \
         >"$out/exports/render-$n.log" 2>&1 &&
       ffprobe -v error -show_entries format=duration -of csv=p=0 "$out/exports/export.mp4" >/dev/null; then
      echo "$n ok $(awk "/Maximum resident/ {print \$6}" "$out/exports/time-$n.txt")" >>"$out/exports.txt"
    else
      echo "$n FAILED" >>"$out/exports.txt"
    fi
  done
' &
export_pid=$!

# Resident memory of the preview run, every 5 s: seconds since start, kB.
start=$(date +%s)
: >"$out/rss.csv"
while (($(date +%s) - start < seconds)); do
  if ! kill -0 "$orvel_pid" 2>/dev/null; then
    echo "soak: the preview run ended early (see $out/run.err)"
    break
  fi
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$orvel_pid/status" 2>/dev/null || echo 0)
  echo "$(($(date +%s) - start)),$rss" >>"$out/rss.csv"
  sleep 5
done

alive=no
kill -0 "$orvel_pid" 2>/dev/null && alive=yes
kill -- -"$export_pid" 2>/dev/null || true
wait "$export_pid" 2>/dev/null || true
kill "$orvel_pid" 2>/dev/null || true
wait "$orvel_pid" 2>/dev/null || true

python3 - "$out" "$alive" <<'PY'
import sys
out, alive = sys.argv[1], sys.argv[2]
rows = [tuple(map(int, l.split(","))) for l in open(f"{out}/rss.csv") if l.strip() and not l.strip().endswith(",")]
exports = [l.split() for l in open(f"{out}/exports.txt")] if __import__("os").path.exists(f"{out}/exports.txt") else []
ok = [int(e[2]) for e in exports if len(e) == 3 and e[1] == "ok"]
failed = sum(1 for e in exports if e[1] == "FAILED")
print(f"preview run alive at the end: {alive}")
if rows:
    t_end = rows[-1][0]
    warm = [r for r in rows if r[0] <= max(60, t_end * 0.2)]
    tail = [r for r in rows if r[0] >= t_end * 0.9]
    w = sum(r[1] for r in warm[-3:]) / len(warm[-3:])
    e = sum(r[1] for r in tail) / len(tail)
    print(f"RSS samples: {len(rows)} over {t_end} s; after warm-up {w/1024:.0f} MiB, "
          f"last tenth {e/1024:.0f} MiB, peak {max(r[1] for r in rows)/1024:.0f} MiB, "
          f"growth {100 * (e - w) / w:+.1f} %")
    half = [r for r in rows if r[0] >= t_end / 2][:3]
    h = sum(r[1] for r in half) / len(half)
    print(f"growth over the second half (from {h/1024:.0f} MiB): {100 * (e - h) / h:+.1f} %")
print(f"exports: {len(ok)} ok, {failed} failed, peak RSS "
      f"{(max(ok)/1024 if ok else 0):.0f} MiB (median {(sorted(ok)[len(ok)//2]/1024 if ok else 0):.0f} MiB)")
msgs = sum(1 for _ in open(f"{out}/run.err", errors="replace"))
print(f"log lines of the preview run: {msgs}")
PY
