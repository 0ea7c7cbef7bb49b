#!/usr/bin/env bash
# The viewer in a real window on an Xvfb server of its own, driven by xdotool as a user's
# mouse: moving onto Exit Program and clicking ends the program with status 0 (without
# the mouse it would wait for a key for ever, and the test times out).
set -euo pipefail
vorlinde=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup --tests)" >&2; exit 1; }
done
tmp=$(mktemp -d)
xvfb=0
program=0
cleanup() {
  [ "$program" -ne 0 ] && kill "$program" 2>/dev/null
  [ "$xvfb" -ne 0 ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# -displayfd: Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"

mkdir "$tmp/c"
# Under the sanitizers, leaks are not looked for here: D-Bus and Mesa, which SDL's X11 driver
# starts, keep memory to the end (the in-process window tests check our own code for leaks).
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_AUDIODRIVER=dummy \
  "$vorlinde" --display=window --drive C="$tmp/c" >"$tmp/out" 2>&1 &
program=$!
window=$(timeout 20 xdotool search --sync --name '^Vorlinde-PC' | head -n 1)
sleep 1 # the first frame

# The window opens at 960 x 720, the 80 x 25 text screen filling it: a cell is 12 x 28.8
# pixels. Exit Program's box has its text on row 11, columns 8 to 24.
x=$((16 * 12 + 6))
y=$((11 * 288 / 10 + 14))
xdotool mousemove --window "$window" "$x" "$y"
sleep 0.3
xdotool click 1

for _ in $(seq 100); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$program" 2>/dev/null; then
  echo "the click on Exit Program did not end the viewer" >&2
  exit 1
fi
status=0
wait "$program" || status=$?
program=0
[ "$status" -eq 0 ] || { echo "the viewer ended with status $status" >&2; cat "$tmp/out" >&2; exit 1; }
grep -q "Vorlinde-PC" "$tmp/out" # its banner, written when it ended
echo "a click on Exit Program ended the viewer"
