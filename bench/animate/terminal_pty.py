#!/usr/bin/env python3
"""Playback in the terminal front-end on a pty of our own, in real time.

Starts vorlinde --display=terminal --gfx=KIND on an 80x25 pty (8x16-pixel cells), opens the
sequence that the pick list shows first, loads COUNT pictures, switches to repeat at speed
1 (a frame every 60 ms, 16.7 a second, and the last one for a second) and then reads what
the front-end writes for SECONDS: frames presented per second (one synchronized update,
ESC [?2026l, per frame) and bytes per frame. Then three times: Space, and the frames that
end more than a tick (200 ms) into the pause; Right and Left arrows, each with the time to
the frame it steps to (the key's latency); Space again, with the time to the next frame
(after the paused frame's dwell: up to a second for a pass's last frame). Then Esc: the
time to the menu's text (with the front-end's 50 ms Esc timeout).

READ_RATE (bytes per second, 0 for as fast as possible) makes the pty's reader a slow
terminal: it takes at most that many bytes a second, so the program's writes wait for it.
Like a terminal, the reader answers each status query (ESC [5n) when it reads it.

The program writes its frame log (--frame-log) to a temporary file, or to FRAME_LOG=FILE
when that is in the environment: "paused" counts the new pictures it drew more than a tick
after taking the pause key (a picture drawn again finer, once still, is the same picture).

Usage: terminal_pty.py VORLINDE DRIVE KIND WHICH COUNT SECONDS READ_RATE
(WHICH: how many times Down is pressed in the sequence pick list)
Prints one line of these figures.
"""
import fcntl
import os
import pty
import random
import select
import signal
import struct
import sys
import tempfile
import termios
import threading
import time

vorlinde, drive, kind, which, count, seconds, rate = sys.argv[1:8]
seconds = float(seconds)
rate = float(rate)

frame_log = os.environ.get("FRAME_LOG") or tempfile.mkstemp(prefix="frames", suffix=".log")[1]
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 640, 400))
    os.environ["TERM"] = "xterm-256color"
    os.environ["COLORTERM"] = "truecolor"
    os.environ.pop("TMUX", None)
    log = ["--frame-log", frame_log]
    os.execv(vorlinde, [vorlinde, "--display=terminal", "--gfx=" + kind, "--drive", "C=" + drive] + log)

chunks = []  # (time, bytes)
stop = False
answered = False


def reader():
    # A slow terminal: no more than `rate` bytes a second, and next to nothing saved up
    # while it had nothing to read (a slow line cannot catch up faster later).
    budget = 0.0
    last = time.monotonic()
    tail = b""
    while not stop:
        if rate > 0:
            now = time.monotonic()
            budget = min(budget + (now - last) * rate, max(1024.0, rate * 0.005))
            last = now
            if budget < 256:
                time.sleep(0.001)
                continue
            want = int(min(budget, 4096))
        else:
            want = 65536
        ready, _, _ = select.select([fd], [], [], 0.05)
        if not ready:
            continue
        try:
            data = os.read(fd, want)
        except OSError:
            break
        if not data:
            break
        if rate > 0:
            budget -= len(data)
        chunks.append((time.monotonic(), data))
        # A terminal answers a status query once it has read up to it.
        seen = tail + data
        for _ in range(seen.count(b"\x1b[5n")):
            os.write(fd, b"\x1b[0n")
        tail = seen[-3:]
        global answered
        if not answered and b"\x1b[c" in data:
            # The front-end's probe: a terminal with kitty graphics, sixel and 8x16 cells.
            answered = True
            os.write(fd, b"\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[?62;4c")


thread = threading.Thread(target=reader, daemon=True)
thread.start()


def send(keys, pause=0.3):
    for k in keys:
        os.write(fd, k)
        time.sleep(pause)


time.sleep(1.0)
send([b"h"] + [b"\x1b[B"] * int(which) + [b"\r"], 0.5)
send([c.encode() for c in count] + [b"\r"], 0.2)
time.sleep(2.0)
send([b"r"] + [b"f"] * 4, 0.25)
time.sleep(1.0)

t0 = time.monotonic()
time.sleep(seconds)
t1 = time.monotonic()
FRAME_END = b"\x1b[?2026l"


def times_of(pattern, since=0.0, until=float("inf")):
    """When each `pattern` the program wrote reached the terminal (the read that held its
    last byte), from `since` to `until`; a pattern may span reads."""
    got = list(chunks)
    stream = b"".join(data for _, data in got)
    ends = []
    offset = 0
    for t, data in got:
        offset += len(data)
        ends.append((offset, t))
    found = []
    at = stream.find(pattern)
    i = 0
    while at >= 0:
        last = at + len(pattern)
        while ends[i][0] < last:
            i += 1
        if since <= ends[i][1] < until:
            found.append(ends[i][1])
        at = stream.find(pattern, at + 1)
    return found


frames = len(times_of(FRAME_END, t0, t1))
nbytes = sum(len(data) for t, data in list(chunks) if t0 <= t < t1)

# Three times, at moments spread over the pass: Space pauses (no frame may end more than a
# tick, 200 ms, after it, the one the terminal is taking when the key comes aside); then Right
# and Left each step a frame, shown after the tick in progress (60 ms at speed 1): the
# time to that frame is a key's latency; then Space resumes, and the paused frame's dwell
# starts again (60 ms, or a second for the pass's last frame) before the next one.
def log_lines():
    with open(frame_log) as f:
        return [line.split() for line in f if len(line.split()) >= 3]


def new_pictures_after_key(t_sent, key, until):
    """New pictures drawn more than a tick after the program took the key sent at t_sent."""
    code = {b" ": "3920"}[key]
    lines = log_lines()
    taken = [int(l[0]) / 1e6 for l in lines if l[1] == "key" and l[2] == code
             and int(l[0]) / 1e6 >= t_sent]
    if not taken:
        return ["key not taken"]
    return [l for l in lines if l[1] == "frame" and l[2] == "graphics" and l[-1] == "new"
            and taken[0] + 0.2 < int(l[0]) / 1e6 < until]


def frame_ends(since, until=float("inf")):
    return times_of(FRAME_END, since, until)


def next_frame_ms(t_key, wait):
    time.sleep(wait)
    after = frame_ends(t_key)
    return (after[0] - t_key) * 1000 if after else float("nan")


spread = random.Random(1)
late = 0
steps = []
resumes = []
for _ in range(3):
    time.sleep(spread.uniform(0.1, 2.0))
    t_pause = time.monotonic()
    os.write(fd, b" ")
    time.sleep(1.0)
    late += len(new_pictures_after_key(t_pause, b" ", time.monotonic()))
    for arrow in (b"\x1b[C", b"\x1b[D"):
        t_step = time.monotonic()
        os.write(fd, arrow)
        steps.append(next_frame_ms(t_step, 1.0))
    t_resume = time.monotonic()
    os.write(fd, b" ")
    resumes.append(next_frame_ms(t_resume, 1.5))

t_esc = time.monotonic()
os.write(fd, b"\x1b")
menu = None
deadline = t_esc + 10
while menu is None and time.monotonic() < deadline:
    time.sleep(0.01)
    shown = times_of(b"Show Sequence", t_esc)
    menu = shown[0] if shown else None
esc_ms = (menu - t_esc) * 1000 if menu else float("nan")

os.write(fd, b"x")
time.sleep(0.5)
stop = True
try:
    os.kill(pid, signal.SIGTERM)
except ProcessLookupError:
    pass
os.waitpid(pid, 0)
if not os.environ.get("FRAME_LOG"):
    os.unlink(frame_log)

everything = b"".join(data for _, data in chunks)
shown_as = ("kitty" if b"\x1b_Ga=T" in everything else
            "sixel" if b"\x1bP0;1;0q" in everything else "blocks")
fps = frames / (t1 - t0)
per_frame = nbytes / frames if frames else 0
def ms(values):
    return "/".join(f"{v:.0f}" for v in values)


print(f"{kind:6} (shown as {shown_as:6}) rate={int(rate):>7} B/s {fps:5.1f} frames/s {per_frame:7.0f} bytes/frame, "
      f"paused: {late} frames later, arrow to its frame {ms(steps)} ms (max {max(steps):.0f}), "
      f"Space to resume {ms(resumes)} ms, Esc to the menu {esc_ms:4.0f} ms")
