#!/usr/bin/env bash
# Host CPU of the viewer while it shows a picture and nobody types: the terminal front-end
# inside tmux, the window front-end on Xvfb. Reads the process's CPU ticks (utime + stime
# in /proc/PID/stat) over SECONDS and prints them as a share of one core.
#   bench/terminal/idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/dev}
seconds=${2:-10}
bin=$PWD/$build/host/vorlinde
drive=$PWD/$build/demo/drive
hz=$(getconf CLK_TCK)
work=$(mktemp -d)
trap 'tmux -L "idle$$" kill-server 2>/dev/null || true; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

measure() { # PID LABEL
    local before after
    before=$(ticks "$1")
    sleep "$seconds"
    after=$(ticks "$1")
    awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v l="$2" \
        'BEGIN { printf "%-30s %5d ticks in %ss = %6.2f %% of a core\n", l, t, s, 100 * t / hz / s }'
}

# Terminal: keys typed into tmux as a user would: Show Picture, TESTCARD.IFF, Enter.
tmux -L "idle$$" -f /dev/null new-session -d -x 120 -y 40 \
    "cd '$work' && exec env TERM=tmux-256color '$bin' --display=terminal --drive C='$drive'"
sleep 1.5
tmux -L "idle$$" send-keys s
sleep 0.5
tmux -L "idle$$" send-keys t
sleep 0.3
tmux -L "idle$$" send-keys Enter
sleep 2
pid=$(tmux -L "idle$$" display -p '#{pane_pid}')
measure "$pid" "terminal (tmux), picture"
tmux -L "idle$$" send-keys Escape
sleep 1
measure "$pid" "terminal (tmux), main menu"
tmux -L "idle$$" kill-server

# Window: an X server of its own; a script opens the picture and then lets time pass.
if command -v Xvfb >/dev/null; then
    Xvfb :$((90 + $$ % 50)) -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
    xvfb=$!
    export DISPLAY=:$((90 + $$ % 50))
    sleep 1
    printf 'key s\nkey t\nkey Enter\nwait %d\n' $(((seconds + 4) * 1000)) >"$work/picture.txt"
    (cd "$work" && exec env SDL_AUDIODRIVER=dummy "$bin" --display=window --drive C="$drive" \
        --script "$work/picture.txt" >/dev/null 2>&1) &
    wpid=$!
    sleep 3
    measure "$wpid" "window (Xvfb), picture"
    wait "$wpid" || true
fi
