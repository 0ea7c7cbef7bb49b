#!/usr/bin/env python3
"""Playback in the terminal front-end on a pty of our own, in real time.

Starts vorlinde --display=terminal --gfx=KIND on an 80x25 pty (8x16-pixel cells), opens the
sequence that the pick list shows first, loads COUNT pictures, switches to repeat at speed
1 (a frame every 60 ms, 16.7 a second, and the last one for a second) and then reads what the front-end writes for SECONDS: frames presented per second (one
synchronized update, ESC [?2026l, per frame) and bytes per frame. Then Space twice: frames
shown more than 300 ms into the pause, and the time from the second Space to the next
frame (the paused frame's dwell starts again, so up to a second for the last frame); then Esc: the time to the menu's text (with the front-end's 50 ms Esc timeout).

READ_RATE (bytes per second, 0 for as fast as possible) makes the pty's reader a slow
terminal: it takes at most that many bytes a second, so the program's writes wait for it.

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
import termios
import threading
import time

vorlinde, drive, kind, which, count, seconds, rate = sys.argv[1:8]
seconds = float(seconds)
rate = float(rate)

pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 640, 400))
    os.environ["TERM"] = "xterm-256color"
    os.environ["COLORTERM"] = "truecolor"
    os.environ.pop("TMUX", None)
    os.execv(vorlinde, [vorlinde, "--display=terminal", "--gfx=" + kind, "--drive", "C=" + drive])

chunks = []  # (time, bytes)
stop = False
answered = False


def reader():
    budget_start = time.monotonic()
    taken = 0
    while not stop:
        if rate > 0:
            # A slow terminal: no more than `rate` bytes a second.
            allowed = (time.monotonic() - budget_start) * rate - taken
            if allowed < 512:
                time.sleep(0.002)
                continue
            want = int(min(allowed, 4096))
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
        taken += len(data)
        chunks.append((time.monotonic(), data))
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
frames = 0
nbytes = 0
for t, data in list(chunks):
    if t0 <= t < t1:
        frames += data.count(b"\x1b[?2026l")
        nbytes += len(data)

# Space pauses: no new frame may follow the one on screen once the key is seen; Space
# again resumes: the time to the next frame is the latency of a key that shows. Three
# times, at moments spread over the pass (a frame's dwell starts again on resuming).
spread = random.Random(1)
late = 0
resumes = []
for _ in range(3):
    time.sleep(spread.uniform(0.1, 2.0))
    t_pause = time.monotonic()
    os.write(fd, b" ")
    time.sleep(1.0)
    t_resume = time.monotonic()
    late += sum(1 for t, data in list(chunks)
                if t_pause + 0.3 <= t < t_resume and b"\x1b[?2026l" in data)
    os.write(fd, b" ")
    time.sleep(1.5)
    after = [t for t, data in list(chunks) if t >= t_resume and b"\x1b[?2026l" in data]
    resumes.append(f"{(after[0] - t_resume) * 1000:.0f}" if after else "none")

t_esc = time.monotonic()
os.write(fd, b"\x1b")
menu = None
deadline = t_esc + 10
while menu is None and time.monotonic() < deadline:
    time.sleep(0.01)
    for t, data in list(chunks):
        if t >= t_esc and b"Show Sequence" in data:
            menu = t
            break
esc_ms = (menu - t_esc) * 1000 if menu else float("nan")

os.write(fd, b"x")
time.sleep(0.5)
stop = True
try:
    os.kill(pid, signal.SIGTERM)
except ProcessLookupError:
    pass
os.waitpid(pid, 0)

everything = b"".join(data for _, data in chunks)
shown_as = ("kitty" if b"\x1b_Ga=T" in everything else
            "sixel" if b"\x1bP0;1;0q" in everything else "blocks")
fps = frames / (t1 - t0)
per_frame = nbytes / frames if frames else 0
print(f"{kind:6} (shown as {shown_as:6}) rate={int(rate):>7} B/s {fps:5.1f} frames/s {per_frame:7.0f} bytes/frame, "
      f"paused: {late} frames later, Space to a frame {'/'.join(resumes)} ms, "
      f"Esc to the menu {esc_ms:4.0f} ms")
