#!/usr/bin/env bash
# Show Sequence through the binaries.
#  1. Loading: the viewer under --display=none loads 100 frames of 320x200 (ORBIT's pictures
#     named again) and 60 of 640x350 (RIPPLE's), then leaves at once; less the same session
#     that leaves at the question, per frame; beside `ilbm2png --ppm` decoding the same files
#     in one batch (one shell loop over the files).
#  2. Playback at speed 0 in repeat mode under --display=none for 200 s of machine time, less
#     the run that leaves at once: frames per second of host time. A pass of N frames takes
#     (N - 1) x 0.1 ms (the look for a key) + 1000.5 ms (the last frame) of machine time.
#  3. The terminal front-end on a pty of our own (terminal_pty.py): frames shown per second,
#     bytes per frame, the time from an arrow key (while paused) to its frame, from Space to
#     the next frame and from Esc to the menu, for kitty, sixel and blocks, with a fast
#     reader and with readers of 200 KB/s and 50 KB/s (the front-end draws coarser frames
#     for a slow terminal, and drops frames rather than queue them).
#  4. The terminal front-end under tmux, and the window front-end on an Xvfb server of its
#     own driven by xdotool (frontend_playback.py):
#     frames shown per second at speeds 1 and 0, the time from Space and Esc to the frame
#     that shows them, a picture of the window in WORK_DIR; skipped without Xvfb or xdotool.
# With hyperfine: 3 warm-up runs, RUNS runs, ROUNDS rounds, the median of the round medians.
#
# Usage: bench/animate/playback.sh [BUILD_DIR [WORK_DIR]]   (default build/dev and a temp dir)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/dev}
work=${2:-$(mktemp -d)}
rounds=${ROUNDS:-3}
runs=${RUNS:-10}
vorlinde=$(realpath "$build/host/vorlinde")
ilbm2png=$(realpath "$build/tools/ilbm/ilbm2png")
demo=$(realpath "$build/demo/drive")
. "$here/../median_seconds.sh"

[ -x "$vorlinde" ] && [ -x "$ilbm2png" ] && [ -d "$demo" ] ||
  { echo "playback.sh: build the dev preset first" >&2; exit 1; }

# The drive: SEQUENCE\ORBIT with 100 pictures and SEQUENCE\RIPPLE with 60, the titles.
drive="$work/drive"
rm -rf "$drive"
mkdir -p "$drive/SEQUENCE/ORBIT" "$drive/SEQUENCE/RIPPLE" "$drive/IMAGES"
cp "$demo"/SEQUENCE/*.SEQ "$drive/SEQUENCE/"
cp "$demo"/IMAGES/TITLE*.IFF "$drive/IMAGES/"
fill() { # folder prefix pictures frames
  for ((i = 0; i < $4; i++)); do
    cp "$demo/SEQUENCE/$1/$2$(printf %02d $((i % $3))).IFF" "$drive/SEQUENCE/$1/F$(printf %03d "$i").IFF"
  done
}
fill ORBIT ORB 40 100
fill RIPPLE RIP 24 60

session() { # name script-lines...
  printf '%s\n' "${@:2}" >"$work/$1.script"
}
# Down in the pick list for RIPPLE.SEQ (the second name).
session orbit_load 'key h' 'key Enter' 'type 100' 'key Enter' 'key Esc' 'key x'
session orbit_ask 'key h' 'key Enter' 'key Esc' 'key x'
session ripple_load 'key h' 'key Down' 'key Enter' 'type 60' 'key Enter' 'key Esc' 'key x'
session ripple_ask 'key h' 'key Down' 'key Enter' 'key Esc' 'key x'
session orbit_play 'key h' 'key Enter' 'type 40' 'key Enter' 'key r' 'key f x5' 'wait 200000' \
  'key Esc' 'key x'
session orbit_play0 'key h' 'key Enter' 'type 40' 'key Enter' 'key r' 'key f x5' 'key Esc' 'key x'
session ripple_play 'key h' 'key Down' 'key Enter' 'type 24' 'key Enter' 'key r' 'key f x5' \
  'wait 200000' 'key Esc' 'key x'
session ripple_play0 'key h' 'key Down' 'key Enter' 'type 24' 'key Enter' 'key r' 'key f x5' \
  'key Esc' 'key x'
run() { # the viewer on the drive with a script
  echo "$vorlinde --display=none --drive C=$drive --script $work/$1.script"
}
files() { ls "$drive/SEQUENCE/$1"/F*.IFF | head -n "$2" | tr '\n' ' '; }
printf 'for f in %s; do %s --ppm "$f" /dev/null; done\n' "$(files ORBIT 100)" "$ilbm2png" \
  >"$work/orbit_peer.sh"
printf 'for f in %s; do %s --ppm "$f" /dev/null; done\n' "$(files RIPPLE 60)" "$ilbm2png" \
  >"$work/ripple_peer.sh"

per_frame_ms() { python3 -c "import sys; print(f'{(float(sys.argv[1]) - float(sys.argv[2])) * 1000 / int(sys.argv[3]):.3f}')" "$@"; }

echo "Loading (median wall time per frame):"
for s in "orbit 100" "ripple 60"; do
  set -- $s
  load=$(median_seconds $(run "$1_load"))
  ask=$(median_seconds $(run "$1_ask"))
  peer=$(median_seconds bash "$work/$1_peer.sh")
  echo "  $1, $2 frames: loader $(per_frame_ms "$load" "$ask" "$2") ms per frame;" \
    "ilbm2png --ppm $(per_frame_ms "$peer" 0 "$2") ms per file"
done

echo "Playback at speed 0 under --display=none (200 s of machine time):"
for s in "orbit 40" "ripple 24"; do
  set -- $s
  play=$(median_seconds $(run "$1_play"))
  base=$(median_seconds $(run "$1_play0"))
  python3 -c "
import sys
n, play, base = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
frames = 200000 / ((n - 1) * 0.1 + 1000.5) * n
print(f'  {sys.argv[4]}: {frames:.0f} frames in {play - base:.3f} s: {frames / (play - base):.0f} frames/s')
" "$2" "$play" "$base" "$1"
done

echo "Terminal front-end on a pty (speed 1: 16.7 frames/s wanted, the last frame 1 s):"
for rate in 0 200000 50000; do
  for s in "0 40 ORBIT" "1 24 RIPPLE"; do
    set -- $s
    for kind in kitty sixel blocks; do
      echo "  $3 $(timeout 90 python3 "$here/terminal_pty.py" "$vorlinde" "$drive" "$kind" "$1" "$2" 5 "$rate")"
    done
  done
done

echo "Terminal front-end under tmux, blocks (speed 1: 60 ms frames, the last 1 s; speed 0: flat out):"
if command -v tmux >/dev/null; then
  for s in "0 40 ORBIT" "1 24 RIPPLE"; do
    set -- $s
    echo "  $3 $(timeout 180 python3 "$here/frontend_playback.py" tmux "$vorlinde" "$drive" "$1" "$2" 10)"
  done
else
  echo "  skipped: tmux is not installed (scripts/setup --tests)"
fi

echo "Window front-end under Xvfb (speed 1: 60 ms frames, the last 1 s; speed 0: flat out):"
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  for s in "0 40 ORBIT" "1 24 RIPPLE"; do
    set -- $s
    echo "  $3 $(timeout 180 python3 "$here/frontend_playback.py" window "$vorlinde" "$drive" "$1" "$2" 10 "$work/$3-window.png")"
  done
else
  echo "  skipped: Xvfb and xdotool are not installed (scripts/setup --tests)"
fi
