#!/usr/bin/env python3
"""Playback in the window front-end or the terminal front-end under tmux, in real time.

FRONT window: starts Xvfb on a free display (-displayfd), then vorlinde --display=window
--frame-log LOG on it (no sound device: SDL_AUDIODRIVER=dummy), and drives it with xdotool
as a user's keyboard. FRONT tmux: starts a tmux server of its own with an 80x26 session
running vorlinde --display=terminal --frame-log LOG (blocks: tmux passes on no images) and
types with tmux send-keys; tmux is the terminal that answers each frame's status query.
Either way: Show Sequence, WHICH times Down in the pick list, COUNT pictures loaded, repeat,
and then it reads the frame log (a line per key the front-end takes and per frame it shows,
on the monotonic clock that time.monotonic() reads too):

- speed 1 (f four times from 5: a frame every 60 ms, the last of a pass for 1 s): frames
  shown per second over whole passes, beside the program's own rate, and the program's
  CPU time per frame shown (user and system: the frame drawn, and scaled and presented or
  written), and (tmux) the bytes of a frame;
- speed 0 (f once more: the program flips as fast as it can, the last frame still 1 s):
  frames shown per second over whole passes, frames shown per pass, and the median gap
  between the frames shown within a pass (the window shows at most 60 a second, so this
  is the display's rate);
- Space three times at each speed, a pass started a random moment before: new pictures
  shown more than one tick (200 ms) after the pause key was taken; from the resume
  key to the next frame (at speed 1 taken mid-pass, so the program's own wait is one 60 ms
  dwell; at speed 0 the pause falls on the last frame, whose 1 s dwell starts again);
- Esc: from the key line to the first text frame (the menu), at speed 0 on the last frame
  (whose ticks are 200 ms) and, the sequence opened again, at speed 1 mid-pass (60 ms);
- for every key, from just before xdotool or tmux ran to the key line: the delivery part.

A picture of the window (xwd, when installed, as a PNG through netpbm) is taken during
playback at speed 1 when SHOT is given, to check that it shows a whole frame (window only).

Usage: frontend_playback.py window|tmux VORLINDE DRIVE WHICH COUNT SECONDS [SHOT.png]
(WHICH: how many times Down is pressed in the sequence pick list; SECONDS: how long each
speed is measured at least, and never less than two whole passes; KEEP_LOG=FILE keeps a
copy of the frame log)
Prints one line of these figures.
"""
import os
import random
import select
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

if len(sys.argv) not in (7, 8) or sys.argv[1] not in ("window", "tmux"):
    sys.exit("usage: frontend_playback.py window|tmux VORLINDE DRIVE WHICH COUNT SECONDS [SHOT.png]")
front = sys.argv[1]
vorlinde, drive, which, count, seconds = sys.argv[2:7]
vorlinde, drive = os.path.abspath(vorlinde), os.path.abspath(drive)
shot = sys.argv[7] if len(sys.argv) > 7 and front == "window" else None
frames_per_pass = int(count)
seconds = float(seconds)
TICK = 0.2          # the longest tick, the bound a key must show within
LONG_GAP = 0.5      # a gap between frames this long follows the last frame of a pass
SPACE, ESC = 0x20, 0x1B


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
         "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 0.1)
        if ready:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    if not number.strip():
        xvfb.kill()
        sys.exit("frontend_playback.py: Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


class Log:
    """The frame log as it stands: keys as (seconds, code), frames as (seconds, text,
    bytes, new)."""

    def __init__(self, path):
        self.path = path

    def read(self):
        keys, frames = [], []
        if not os.path.exists(self.path):
            return keys, frames  # the program has not opened it yet
        with open(self.path) as f:
            for line in f:
                parts = line.split()
                if len(parts) < 3:
                    continue  # a line still being written
                t = int(parts[0]) / 1e6
                if parts[1] == "key":
                    keys.append((t, int(parts[2], 16)))
                elif parts[1] == "frame" and len(parts) >= 4:
                    new = len(parts) < 5 or parts[4] == "new"
                    frames.append((t, parts[2] == "text", int(parts[3]), new))
        return keys, frames

    def graphics(self, start, end=float("inf"), new_only=True):
        """When new pictures (and, not new_only, the same drawn again) were shown."""
        return [f[0] for f in self.read()[1]
                if not f[1] and (f[3] or not new_only) and start <= f[0] < end]

    def graphics_bytes(self, start, end):
        return [f[2] for f in self.read()[1] if not f[1] and f[3] and start <= f[0] < end]

    def key_after(self, t0, char, timeout=5.0):
        """The time of the first key line with this character after t0."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for t, code in self.read()[0]:
                if t >= t0 and code & 0xFF == char:
                    return t
            time.sleep(0.01)
        return None

    def wait_frame(self, t0, text, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for t, is_text, _, new in self.read()[1]:
                if t >= t0 and is_text == text and new:
                    return t
            time.sleep(0.01)
        return None

    def wait_pass_start(self, timeout=5.0):
        """Waits for the first frame of a pass (one after a long gap); its time."""
        start = time.monotonic()
        deadline = start + timeout
        while time.monotonic() < deadline:
            shown = self.graphics(start - 2 * LONG_GAP)
            for before, t in zip(shown, shown[1:]):
                if t >= start and t - before >= LONG_GAP:
                    return t
            time.sleep(0.01)
        return None


def cpu_seconds(pid):
    """User and system time the process has used."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def whole_passes(shown):
    """Frames per second over the whole passes in `shown`, frames per pass, the median gap
    between the frames of a pass (ms)."""
    starts = [i for i in range(1, len(shown)) if shown[i] - shown[i - 1] >= LONG_GAP]
    if len(starts) < 2:
        return float("nan"), float("nan"), float("nan")
    first, last = starts[0], starts[-1]
    fps = (last - first) / (shown[last] - shown[first])
    per_pass = (last - first) / (len(starts) - 1)
    gaps = [b - a for a, b in zip(shown[first:last], shown[first + 1:last + 1]) if b - a < LONG_GAP]
    return fps, per_pass, statistics.median(gaps) * 1000 if gaps else float("nan")


tmp = tempfile.mkdtemp(prefix="frontend_playback.")
xvfb, display = start_xvfb() if front == "window" else (None, None)
env = dict(os.environ, SDL_AUDIODRIVER="dummy", XDG_PICTURES_DIR=tmp)
if display:
    env["DISPLAY"] = display
tmux_socket = os.path.join(tmp, "tmux.socket")
log = Log(os.path.join(tmp, "frames.log"))
program = None
sends = []  # (the moment before xdotool or tmux ran, the key line's time) for Space and Esc
TMUX_KEYS = {"Return": "Enter", "space": "Space"}


def xdotool(*args):
    return subprocess.run(["xdotool", *args], env=env, check=True, stdout=subprocess.PIPE,
                          text=True).stdout


def tmux(*args):
    return subprocess.run(["tmux", "-S", tmux_socket, *args], env=env, check=True,
                          stdout=subprocess.PIPE, text=True).stdout


def key(name, pause=0.0):
    t = time.monotonic()
    if front == "window":
        xdotool("key", name)
    else:
        tmux("send-keys", "-t", "play", TMUX_KEYS.get(name, name))
    if pause:
        time.sleep(pause)
    return t


def space_twice(wait_for_pass):
    """Pause and resume: frames shown more than a tick after the pause key, ms from the
    resume key to the next frame."""
    if wait_for_pass:
        log.wait_pass_start()
    time.sleep(spread.uniform(0.1, 1.0) if wait_for_pass else spread.uniform(0.1, 0.8))
    sent = key("space")
    taken = log.key_after(sent, SPACE)
    time.sleep(1.0)
    sent_resume = key("space")
    taken_resume = log.key_after(sent_resume, SPACE)
    if taken is None or taken_resume is None:
        return None, "lost"
    sends.extend([(sent, taken), (sent_resume, taken_resume)])
    late = len(log.graphics(taken + TICK, taken_resume))
    after = log.wait_frame(taken_resume, False, 3.0)
    time.sleep(0.3)
    return late, f"{(after - taken_resume) * 1000:.0f}" if after else "none"


def open_sequence():
    """From the menu: the sequence, COUNT pictures, repeat at speed 1."""
    key("h", 0.5)
    for _ in range(int(which)):
        key("Down", 0.3)
    key("Return", 0.5)
    for digit in count:
        key(digit, 0.2)
    loading = key("Return")
    if log.wait_frame(loading, False, 60) is None:
        sys.exit("frontend_playback.py: the sequence never played")
    key("r", 0.25)
    for _ in range(4):
        key("f", 0.25)


def escape():
    """Esc: ms from the key line to the first text frame."""
    sent = key("Escape")
    taken = log.key_after(sent, ESC)
    menu = log.wait_frame(taken, True, 5) if taken else None
    if taken:
        sends.append((sent, taken))
    time.sleep(0.5)
    return (menu - taken) * 1000 if menu else float("nan")


def take_shot(path):
    """The window's picture as a PNG: xwd, then netpbm."""
    xwd = subprocess.run(["xwd", "-silent", "-id", window], env=env, check=True,
                         stdout=subprocess.PIPE).stdout
    pnm = subprocess.run(["xwdtopnm"], input=xwd, check=True, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout
    with open(path, "wb") as f:
        f.write(subprocess.run(["pnmtopng"], input=pnm, check=True, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL).stdout)


class Pane:
    """The program as tmux runs it in its pane: for its CPU time and its end."""

    def __init__(self):
        self.pid = int(tmux("display-message", "-p", "-t", "play", "#{pane_pid}"))

    def poll(self):
        return None if os.path.exists(f"/proc/{self.pid}") else 0

    def wait(self, timeout=10):
        deadline = time.monotonic() + timeout
        while self.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)

    def kill(self):
        subprocess.run(["tmux", "-S", tmux_socket, "kill-server"], env=env)


try:
    if front == "window":
        program = subprocess.Popen(
            [vorlinde, "--display=window", "--drive", "C=" + drive, "--frame-log", log.path],
            env=env, cwd=tmp, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = xdotool("search", "--sync", "--name", "^Vorlinde-PC").split()[0]
        # No window manager: the keyboard goes where the focus is put.
        xdotool("windowfocus", "--sync", window)
    else:
        env.pop("TMUX", None)
        command = " ".join(shlex.quote(a) for a in [
            vorlinde, "--display=terminal", "--drive", "C=" + drive, "--frame-log", log.path])
        tmux("-f", "/dev/null", "new-session", "-d", "-s", "play", "-x", "80", "-y", "26",
             "exec " + command)
        program = Pane()
    if log.wait_frame(0, True, 10) is None:
        sys.exit("frontend_playback.py: the menu never showed")
    time.sleep(0.5)
    open_sequence()
    spread = random.Random(1)

    figures = {}
    for speed in (1, 0):
        if speed == 0:
            key("f")
        t0 = log.wait_pass_start() or time.monotonic()
        cpu0 = cpu_seconds(program.pid)
        # At least two whole passes, however long a pass is.
        while True:
            time.sleep(0.1)
            shown = log.graphics(t0)
            starts = sum(1 for a, b in zip(shown, shown[1:]) if b - a >= LONG_GAP)
            if time.monotonic() - t0 >= seconds and starts >= 2:
                break
        cpu = cpu_seconds(program.pid) - cpu0
        cpu_ms = cpu * 1000 / max(len(log.graphics(t0, time.monotonic())), 1)
        sizes = log.graphics_bytes(t0, time.monotonic())
        frame_bytes = statistics.mean(sizes) if sizes else 0
        if speed == 1 and shot and shutil.which("xwd"):
            take_shot(shot)
        fps, per_pass, gap = whole_passes(log.graphics(t0, time.monotonic()))
        results = [space_twice(speed == 1) for _ in range(3)]
        late = sum(r[0] for r in results if r[0] is not None)
        figures[speed] = (fps, per_pass, gap, late, "/".join(r[1] for r in results), cpu_ms,
                          frame_bytes)

    # Esc on the last frame at speed 0 (its ticks are 200 ms) ...
    time.sleep(spread.uniform(0.1, 0.8))
    esc = [escape()]
    # ... and mid-pass at speed 1 (60 ms ticks), the sequence opened again.
    open_sequence()
    log.wait_pass_start()
    time.sleep(spread.uniform(0.1, 1.0))
    esc.append(escape())
    key("x")
    program.wait(timeout=10)
finally:
    if program and program.poll() is None:
        program.kill()
        program.wait()
    if xvfb:
        xvfb.kill()
        xvfb.wait()
    if front == "tmux":
        subprocess.run(["tmux", "-S", tmux_socket, "kill-server"], env=env,
                       stderr=subprocess.DEVNULL)
    if os.environ.get("KEEP_LOG") and os.path.exists(log.path):
        shutil.copy(log.path, os.environ["KEEP_LOG"])
    shutil.rmtree(tmp, ignore_errors=True)

n = frames_per_pass
own = n / ((n - 1) * 0.060 + 1.0)
x_ms = [(taken - sent) * 1000 for sent, taken in sends]
s1, s0 = figures[1], figures[0]
size = f", {s1[6]:.0f} bytes" if front == "tmux" else ""
print(f"speed 1: {s1[0]:5.2f} frames/s (the program's {own:.2f}), {s1[5]:.1f} ms of CPU{size} each, "
      f"paused: {s1[3]} frames later, Space to a frame {s1[4]} ms; "
      f"speed 0: {s0[0]:5.2f} frames/s, {s0[1]:.1f} a pass, {s0[2]:.1f} ms apart, "
      f"paused: {s0[3]} frames later, Space to a frame {s0[4]} ms (last frame's dwell); "
      f"Esc to the menu {esc[0]:.0f} ms (speed 0, last frame) / {esc[1]:.0f} ms (speed 1); "
      f"{'xdotool' if front == 'window' else 'tmux'} to the key line "
      f"{statistics.median(x_ms):.1f} ms median, {max(x_ms):.1f} max")
