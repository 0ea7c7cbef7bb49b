#!/usr/bin/env bash
# Whole-process timings of our converters beside netpbm and ffmpeg on the 4000x3000 benchmark
# pictures (4 and 8 planes, ByteRun1). Every decoder reads the same file, the one png2ilbm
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

for program in ppmtoilbm ilbmtoppm ffmpeg python3; do
  command -v "$program" >/dev/null || { echo "peers.sh: $program is not installed" >&2; exit 1; }
done
for program in "$tools/ilbm2png" "$tools/png2ilbm" "$maker"; do
  [ -x "$program" ] || { echo "peers.sh: $program is missing; build the dev preset first" >&2; exit 1; }
done

mkdir -p "$work"
"$maker" "$work"
for planes in 4 8; do
  "$tools/png2ilbm" "$work/big$planes.png" "$work/big$planes.iff"
  # The comparison is fair only if all produce the same picture.
  "$tools/ilbm2png" --ppm "$work/big$planes.iff" >"$work/ours.ppm"
  if ! cmp -s "$work/ours.ppm" <(ilbmtoppm "$work/big$planes.iff" 2>/dev/null) ||
     ! cmp -s <(tail -c $((4000 * 3000 * 3)) "$work/ours.ppm") \
              <(ffmpeg -v quiet -i "$work/big$planes.iff" -f rawvideo -pix_fmt rgb24 -); then
    echo "peers.sh: the decoders disagree on big$planes.iff" >&2
    exit 1
  fi
  body=$(python3 - "$work/big$planes.iff" <<'PY'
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
  echo "big$planes.iff: 4000x3000, $planes planes, ByteRun1 BODY $body bytes" >&2
done

# median_seconds COMMAND...: the median wall time of the command, output to /dev/null.
source "$(dirname "$0")/../median_seconds.sh"

printf '%-46s %10s %12s\n' "command" "median s" "vs ours"
for planes in 4 8; do
  f="$work/big$planes"
  ours=$(median_seconds "$tools/ilbm2png" --ppm "$f.iff")
  netpbm=$(median_seconds ilbmtoppm "$f.iff")
  ffmpeg=$(median_seconds ffmpeg -v quiet -i "$f.iff" -f rawvideo -y /dev/null)
  ours_w=$(median_seconds "$tools/png2ilbm" "$f.png")
  netpbm_w=$(median_seconds ppmtoilbm -fixplanes "$planes" "$f.ppm")
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1fx", a / b}'; }
  printf '%-46s %10.4f %12s\n' "ilbm2png --ppm big$planes.iff" "$ours" "1.0x"
  printf '%-46s %10.4f %12s\n' "ilbmtoppm big$planes.iff" "$netpbm" "$(ratio "$netpbm" "$ours")"
  printf '%-46s %10.4f %12s\n' "ffmpeg -i big$planes.iff -f rawvideo" "$ffmpeg" "$(ratio "$ffmpeg" "$ours")"
  printf '%-46s %10.4f %12s\n' "png2ilbm big$planes.png" "$ours_w" "1.0x"
  printf '%-46s %10.4f %12s\n' "ppmtoilbm -fixplanes $planes big$planes.ppm" "$netpbm_w" "$(ratio "$netpbm_w" "$ours_w")"
done
