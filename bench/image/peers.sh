#!/usr/bin/env bash
# Whole-process timings of our converters beside netpbm and ffmpeg on the 4000x3000 benchmark
# pictures (4 and 8 planes, HAM8 and 24-bit deep, ByteRun1), with each one's largest resident
# set (/usr/bin/time). Every decoder reads the same file, the one png2ilbm
# writes (ppmtoilbm orders its colour map by its own rule, which scatters the bit planes of this
# picture so that ByteRun1 gains almost nothing); the script first checks that ilbmtoppm and
# ffmpeg decode it to the same pixels as we do.
#   ilbm2png --ppm FILE   beside   ilbmtoppm FILE   and   ffmpeg -v quiet -i FILE -f rawvideo -y /dev/null
#   png2ilbm FILE.png     beside   ppmtoilbm -fixplanes N FILE.ppm
# Output goes to /dev/null. With hyperfine (Debian package hyperfine): -N, 3 warm-up runs, 20
# runs, in ROUNDS rounds; the figure is the median of the round medians. Without it a plain
# loop takes the median of RUNS runs.
#
# Usage: bench/image/peers.sh [BUILD_DIR [WORK_DIR]]   (default build/dev and a temp dir)
set -euo pipefail

build=${1:-build/dev}
work=${2:-$(mktemp -d)}
rounds=${ROUNDS:-3}
runs=${RUNS:-20}
tools="$build/tools/ilbm"
maker="$build/bench/image/make_bench_pictures"

for program in ppmtoilbm ilbmtoppm pamdepth ffmpeg python3; do
  command -v "$program" >/dev/null || { echo "peers.sh: $program is not installed" >&2; exit 1; }
done
for program in "$tools/ilbm2png" "$tools/png2ilbm" "$maker"; do
  [ -x "$program" ] || { echo "peers.sh: $program is missing; build the dev preset first" >&2; exit 1; }
done

mkdir -p "$work"
"$maker" "$work"
# The four forms: 4 and 8 planes indexed, HAM8 and 24-bit deep, all 4000x3000 and ByteRun1.
"$tools/png2ilbm" "$work/big4.png" "$work/big4.iff"
"$tools/png2ilbm" "$work/big8.png" "$work/big8.iff"
"$tools/png2ilbm" --ham8 "$work/photo.png" "$work/ham8.iff"
"$tools/png2ilbm" --deep "$work/photo.png" "$work/deep24.iff"
forms=(big4 big8 ham8 deep24)
for form in "${forms[@]}"; do
  # The comparison is fair only if all produce the same picture. HAM8 differs from ffmpeg by
  # design (ffmpeg repeats the top bits where the hardware keeps the low ones): ilbmtoppm is
  # its referee.
  "$tools/ilbm2png" --ppm "$work/$form.iff" >"$work/ours.ppm"
  if ! cmp -s "$work/ours.ppm" <(ilbmtoppm "$work/$form.iff" 2>/dev/null | pamdepth 255); then
    echo "peers.sh: ilbmtoppm and ilbm2png disagree on $form.iff" >&2
    exit 1
  fi
  if [ "$form" != ham8 ] &&
     ! cmp -s <(tail -c $((4000 * 3000 * 3)) "$work/ours.ppm") \
              <(ffmpeg -v quiet -i "$work/$form.iff" -f rawvideo -pix_fmt rgb24 -); then
    echo "peers.sh: ffmpeg and ilbm2png disagree on $form.iff" >&2
    exit 1
  fi
  body=$(python3 - "$work/$form.iff" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
i = 12
while i + 8 <= len(data):
    cid, size = data[i:i+4], struct.unpack('>I', data[i+4:i+8])[0]
    if cid == b'BODY':
        print(size); break
    i += 8 + size + (size & 1)
PY
)
  echo "$form.iff: 4000x3000, ByteRun1 BODY $body bytes" >&2
done

# median_seconds COMMAND...: the median wall time of the command, output to /dev/null.
source "$(dirname "$0")/../median_seconds.sh"

# max_rss_kb COMMAND...: the largest resident set of one run, output to /dev/null.
max_rss_kb() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1fx", a / b}'; }
printf '%-46s %10s %12s %12s\n' "command" "median s" "vs ours" "max RSS KB"
for form in "${forms[@]}"; do
  f="$work/$form.iff"
  ours=$(median_seconds "$tools/ilbm2png" --ppm "$f")
  netpbm=$(median_seconds ilbmtoppm "$f")
  ffmpeg=$(median_seconds ffmpeg -v quiet -i "$f" -f rawvideo -y /dev/null)
  printf '%-46s %10.4f %12s %12s\n' "ilbm2png --ppm $form.iff" "$ours" "1.0x" \
    "$(max_rss_kb "$tools/ilbm2png" --ppm "$f")"
  printf '%-46s %10.4f %12s %12s\n' "ilbmtoppm $form.iff" "$netpbm" "$(ratio "$netpbm" "$ours")" \
    "$(max_rss_kb ilbmtoppm "$f")"
  printf '%-46s %10.4f %12s %12s\n' "ffmpeg -i $form.iff -f rawvideo" "$ffmpeg" \
    "$(ratio "$ffmpeg" "$ours")" "$(max_rss_kb ffmpeg -v quiet -i "$f" -f rawvideo -y /dev/null)"
done
for planes in 4 8; do
  ours_w=$(median_seconds "$tools/png2ilbm" "$work/big$planes.png")
  netpbm_w=$(median_seconds ppmtoilbm -fixplanes "$planes" "$work/big$planes.ppm")
  printf '%-46s %10.4f %12s\n' "png2ilbm big$planes.png" "$ours_w" "1.0x"
  printf '%-46s %10.4f %12s\n' "ppmtoilbm -fixplanes $planes big$planes.ppm" "$netpbm_w" \
    "$(ratio "$netpbm_w" "$ours_w")"
done
