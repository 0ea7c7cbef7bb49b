#!/usr/bin/env bash
# Whole-process timing of a paste beside the netpbm pipeline a user would write for it: four
# 640x480 16-colour sources, the top 0, 50, 100 and 150 rows left out, halved in width and put
# at columns 0, 320, 80 and 240 of a 640x480 picture, written as a 4-plane ILBM.
#   ours:    paste_files OUT 640 480 2 src0.iff 0 0 src1.iff 320 50 src2.iff 80 100 src3.iff 240 150
#   netpbm:  per source  ilbmtoppm | pamcut -top Y | pamscale -xscale 0.5 -yscale 1 -nomix,
#            then ppmmake (colour 0) | pnmpaste x4 | ppmtoilbm -fixplanes 4
# pamscale -nomix keeps the 16 colours (it picks instead of averaging), so no pnmremap is
# needed; averaging and remapping would only make the pipeline slower. Both sides read and
# write files in WORK_DIR. With hyperfine (Debian package hyperfine): 3 warm-up runs, 20 runs,
# in ROUNDS rounds, the median of the round medians; without it the median of RUNS runs.
#
# Usage: bench/paste/peers.sh [BUILD_DIR [WORK_DIR]]   (default build/dev and a temp dir)
set -euo pipefail

build=${1:-build/dev}
work=${2:-$(mktemp -d)}
rounds=${ROUNDS:-3}
runs=${RUNS:-20}
paste="$build/bench/paste/paste_files"

for program in ilbmtoppm pamcut pamscale pnmpaste ppmmake ppmtoilbm; do
  command -v "$program" >/dev/null || { echo "peers.sh: $program is not installed" >&2; exit 1; }
done
[ -x "$paste" ] || { echo "peers.sh: $paste is missing; build the dev preset first" >&2; exit 1; }

mkdir -p "$work"
"$paste" --make "$work"
x=(0 320 80 240)
y=(0 50 100 150)

cat >"$work/netpbm.sh" <<SH
set -e
cd '$work'
for k in 0 1 2 3; do
  ilbmtoppm src\$k.iff | pamcut -top \$(echo ${y[*]} | cut -d' ' -f\$((k + 1))) |
    pamscale -xscale 0.5 -yscale 1 -nomix >part\$k.ppm
done
ppmmake rgb:00/00/ff 640 480 |
  pnmpaste part0.ppm ${x[0]} 0 | pnmpaste part1.ppm ${x[1]} 0 |
  pnmpaste part2.ppm ${x[2]} 0 | pnmpaste part3.ppm ${x[3]} 0 |
  ppmtoilbm -fixplanes 4 >netpbm.iff
SH
ours=("$paste" "$work/ours.iff" 640 480 2)
for k in 0 1 2 3; do ours+=("$work/src$k.iff" "${x[$k]}" "${y[$k]}"); done

# Both must make a picture of the right size.
"${ours[@]}"
bash "$work/netpbm.sh" 2>/dev/null
for f in ours netpbm; do
  ilbmtoppm "$work/$f.iff" >"$work/$f.ppm" 2>/dev/null
  size=$(head -c 20 "$work/$f.ppm" | tr '\n' ' ' | awk '{print $2 "x" $3}')
  [ "$size" = 640x480 ] || { echo "peers.sh: $f.iff is $size, not 640x480" >&2; exit 1; }
done

source "$(dirname "$0")/../median_seconds.sh"

t_ours=$(median_seconds "${ours[@]}")
t_netpbm=$(median_seconds bash "$work/netpbm.sh")
printf '%-40s %10s %10s\n' "command" "median s" "vs ours"
printf '%-40s %10.4f %10s\n' "paste_files (4 sources, 640x480)" "$t_ours" "1.0x"
printf '%-40s %10.4f %10s\n' "netpbm pipeline (13 processes)" "$t_netpbm" \
  "$(awk -v a="$t_netpbm" -v b="$t_ours" 'BEGIN {printf "%.1fx", a / b}')"
