#!/usr/bin/env python3
"""End-to-end tests of the lumissa binary on X displays.

Each case starts an Xvfb server of its own (it picks a free display number itself), runs the
saver and the tools against it, and stops everything it started, by process ID, whatever the
outcome. Every wait is bounded. Exit codes: 0 pass, 1 fail, 77 skipped (a tool is missing).

    x11_e2e.py CASE --saver PATH --render PATH --window-tool PATH --xclient PATH --work DIR
"""

import contextlib
import mmap
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import (EXIT_WAIT, Skip, Throttle, case_arguments, check, expect_exit,
                     expect_one_line, expect_running, expect_signal_end, log, need_tools,
                     run_case, stderr_of, stop_process, test_user, wait_exit, wait_until,
                     watch_until_exit)


# Upper bounds of the waits: generous, since tests run in parallel and under sanitizers. They
# keep a broken saver from hanging the test; nothing is measured against them.
PICTURE_WAIT = 30
# The bound of the end after a storm of resizes: a few drawings of a small window.
STORM_WAIT = 5


def read_line(stream, timeout, what):
    """One line from a child's pipe, waiting at most timeout seconds."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        ready, _, _ = select.select([stream], [], [], max(left, 0))
        check(ready, f"no answer from {what} within {timeout} s")
        chunk = os.read(stream.fileno(), 1)
        check(chunk, f"{what} closed its output")
        data += chunk
    return data.decode().strip()


class ScreenFile:
    """The screen of an Xvfb started with -fbdir, read in place: an XWD file that the server
    keeps in memory shared with us, so a pixel is read at once, while the screen changes."""

    def __init__(self, stack, path):
        with open(path, "rb") as f:
            self.map = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        stack.callback(self.map.close)
        # The header is big-endian: its size, ..., bytes per line (field 12), ..., the number
        # of colormap entries that follow it (field 19); the pixels come after those.
        fields = struct.unpack(">25I", self.map[:100])
        check(fields[11] == 32 and fields[7] == 0, f"screen file: {fields[11]} bits per pixel, "
              f"byte order {fields[7]}; expected 32-bit pixels, LSB first")
        self.line = fields[12]
        self.start = fields[0] + fields[19] * 12

    def pixel(self, x, y):
        """The pixel's colour as 'rrggbb', as pixel_of gives an image's."""
        at = self.start + y * self.line + x * 4
        b, g, r = self.map[at:at + 3]
        return f"{r:02x}{g:02x}{b:02x}"


class Xvfb:
    def __init__(self, stack, screen="1024x768x24", extra=(), fbdir=None):
        rfd, wfd = os.pipe()
        # -noreset: when its last client goes, the server would reset, and a client that
        # connects meanwhile (the next tool of a case) would be refused. With fbdir, the
        # screen is a file there, and the root window black.
        shared = ["-fbdir", fbdir, "-br"] if fbdir else []
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", screen, "-nolisten", "tcp",
             "-noreset", *shared, *extra], pass_fds=(wfd,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        stack.callback(stop_process, self.proc)
        os.close(wfd)
        with os.fdopen(rfd, "rb") as stream:
            self.display = ":" + read_line(stream, 20, "Xvfb")
        self.width, self.height = (int(v) for v in screen.split("x")[:2])
        self.screen = ScreenFile(stack, os.path.join(fbdir, "Xvfb_screen0")) if fbdir else None


class Case:
    """What a case has at hand: the tools, its display and its work directory."""

    def __init__(self, args, stack):
        self.args = args
        self.stack = stack
        self.work = args.work
        self.x = None
        self.references = {}

    def start_x(self, **kw):
        self.x = Xvfb(self.stack, **kw)
        return self.x

    def env(self, extra=None, display=True):
        env = dict(os.environ)
        env.pop("XSCREENSAVER_WINDOW", None)
        env.pop("DISPLAY", None)
        if display:
            env["DISPLAY"] = self.x.display
        env.update(extra or {})
        return env

    def start(self, argv, env=None, **kw):
        name = os.path.basename(argv[0])
        err = open(os.path.join(self.work, f"{name}-{time.monotonic_ns()}.err"), "w+")
        self.stack.callback(err.close)
        proc = subprocess.Popen(argv, env=env or self.env(), stdout=subprocess.DEVNULL,
                                stderr=err, **kw)
        proc.err = err
        self.stack.callback(stop_process, proc, kw.get("start_new_session", False))
        return proc

    def saver(self, *args, env=None):
        return self.start([self.args.saver, *args], env=env)

    def run(self, argv, env=None, timeout=30, **kw):
        return subprocess.run(argv, env=env or self.env(), capture_output=True, text=True,
                              timeout=timeout, **kw)

    def xdotool(self, *args):
        result = self.run(["xdotool", *args])
        check(result.returncode == 0, f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def window(self, size, at, colour="c04020"):
        return TestWindow(self, size, at, colour)

    def reference(self, width, height):
        """The Julia set as lumissa-render draws it for a client area of this size."""
        key = (width, height)
        if key not in self.references:
            path = os.path.join(self.work, f"julia-{width}x{height}.png")
            result = self.run([self.args.render, "--figure", "julia", "--size",
                               f"{width}x{height}", "--output", path], timeout=120)
            check(result.returncode == 0, f"lumissa-render: {result.stderr.strip()}")
            self.references[key] = path
        return self.references[key]

    def differing_pixels(self, expected, geometry=None):
        """Pixels of the screen (or of a WxH+X+Y part of it) that differ from an image."""
        shot = os.path.join(self.work, "screen.png")
        crop = ["-crop", geometry, "+repage"] if geometry else []
        result = self.run(["import", "-window", "root", *crop, shot])
        check(result.returncode == 0, f"import: {result.stderr.strip()}")
        result = self.run(["compare", "-metric", "AE", expected, shot, "null:"])
        check(result.returncode in (0, 1), f"compare: {result.stderr.strip()}")
        return int(float(result.stderr.split()[0]))

    def wait_for_picture(self, expected, geometry=None, what="the Julia set"):
        started = time.monotonic()
        wait_until(lambda: self.differing_pixels(expected, geometry) == 0, PICTURE_WAIT,
                   f"{what} pixel for pixel on the screen")
        log(f"{what} on the screen after {time.monotonic() - started:.2f} s")


class TestWindow:
    """A window of lumissa-test-window, driven through its standard input."""

    def __init__(self, case, size, at, colour):
        self.proc = subprocess.Popen(
            [case.args.window_tool, "--size", size, "--at", at, "--colour", colour],
            env=case.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        case.stack.callback(stop_process, self.proc)
        decimal, hexadecimal = read_line(self.proc.stdout, 20, "the test window").split()
        self.id, self.hex = int(decimal), hexadecimal
        self.geometry = f"{size}+{at.replace(',', '+')}"

    def ask(self, text):
        self.proc.stdin.write((text + "\n").encode())
        self.proc.stdin.flush()
        return read_line(self.proc.stdout, 20, "the test window")

    def command(self, text):
        answer = self.ask(text)
        check(answer == "ok", f"test window: {text}: {answer}")

    def close(self):
        stop_process(self.proc)


def saver_windows(s):
    result = s.run(["xdotool", "search", "--class", "WindowsScreenSaverClass"])
    return [int(w) for w in result.stdout.split()]


# ---- full screen ------------------------------------------------------------------------


def fullscreen_julia(s):
    """Within a short time the screen shows the Julia set exactly; a key closes with 0."""
    s.start_x()
    ref = s.reference(1024, 768)
    saver = s.saver("/s")
    s.wait_for_picture(ref)
    windows = saver_windows(s)
    check(len(windows) == 1, f"one saver window expected, found {windows}")
    info = s.run(["xwininfo", "-id", str(windows[0])]).stdout
    check("Width: 1024" in info and "Height: 768" in info and "Override Redirect State: yes" in
          info, f"the full-screen window: {info}")
    check('"Screen Saver"' in info, f"the window's title: {info}")
    s.xdotool("key", "space")
    expect_exit(saver, 0, "a key press")


def fullscreen_no_shm(s):
    """Without MIT-SHM the picture is the same; a mouse button closes with 0."""
    s.start_x(extra=("-extension", "MIT-SHM"))
    saver = s.saver("/s")
    s.wait_for_picture(s.reference(1024, 768))
    s.xdotool("click", "1")
    expect_exit(saver, 0, "a button click")


def fullscreen_motion(s):
    """Motion closes once horizontal plus vertical distance from the start exceeds 4 px."""
    s.start_x()
    ref = s.reference(1024, 768)
    for steps, closing in [([(3, 0)], (3, 0)), ([(2, 2)], (1, 0)), ([(0, 4)], (0, 2))]:
        saver = s.saver("/s")
        s.wait_for_picture(ref)
        for dx, dy in steps:
            s.xdotool("mousemove_relative", "--", str(dx), str(dy))
        expect_running(saver, f"motion by {steps}")
        s.xdotool("mousemove_relative", "--", *map(str, closing))
        expect_exit(saver, 0, f"motion by {steps} and then {closing}")


def fullscreen_single(s):
    """A second full-screen saver ends; the first stays on top and closes on losing focus."""
    s.start_x()
    ref = s.reference(1024, 768)
    first = s.saver("/s")
    s.wait_for_picture(ref)
    second = s.saver("/s")
    expect_exit(second, 0, "a second full-screen saver")
    check(first.poll() is None, "the first saver ended when the second started")
    check(len(saver_windows(s)) == 1, "more than one full-screen saver window")
    # A window mapped later comes on top of it; the saver raises itself over it again.
    other = s.window("300x200", "100,100")
    s.wait_for_picture(ref, what="the saver raised over a new window")
    other.command("focus")
    expect_exit(first, 0, "the focus moved to another window")
    # Unmapped, the window loses its grab: that closes too.
    third = s.saver("/s")
    s.wait_for_picture(ref)
    s.xdotool("windowunmap", str(saver_windows(s)[0]))
    expect_exit(third, 0, "the saver window unmapped")


def fullscreen_signals(s):
    """SIGTERM, SIGINT and SIGHUP close the saver the normal way (the window goes), and then
    end the process by that same signal, as shells and daemons expect."""
    s.start_x()
    ref = s.reference(1024, 768)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        saver = s.saver("/s")
        s.wait_for_picture(ref)
        saver.send_signal(sig)
        expect_signal_end(saver, sig, sig.name)
        check(not saver_windows(s), f"{sig.name}: the saver window is left")


# ---- several monitors ------------------------------------------------------------------

# Two RandR 1.5 monitors of different sizes on one Xvfb screen, side by side; the second one's
# lower part of the screen is on no monitor.
MONITORS = [("L", "1280/338x1024/270+0+0", "screen", "1280x1024+0+0"),
            ("R", "1024/270x768/203+1280+0", "none", "1024x768+1280+0")]


def start_two_monitors(s):
    need_tools("xrandr")
    s.start_x(screen="2304x1024x24")
    for name, geometry, output, _ in MONITORS:
        result = s.run(["xrandr", "--setmonitor", name, geometry, output])
        check(result.returncode == 0, f"xrandr --setmonitor: {result.stderr.strip()}")
    listed = s.run(["xrandr", "--listmonitors"]).stdout
    check(listed.startswith("Monitors: 2"), f"the monitors: {listed}")
    return [m[3] for m in MONITORS]


def shows_on_monitors(s, monitors):
    """Each monitor shows the Julia set at its own size, in a saver window of its own."""
    for geometry in monitors:
        width, height = (int(v) for v in geometry.split("+")[0].split("x"))
        s.wait_for_picture(s.reference(width, height), geometry, f"the Julia set on {geometry}")
    sizes = sorted(window_info(s, w)[1]["Width"] + "x" + window_info(s, w)[1]["Height"]
                   for w in saver_windows(s))
    check(sizes == sorted(g.split("+")[0] for g in monitors), f"the saver windows: {sizes}")


def monitors_show(s):
    """/s on two monitors: each shows its own Julia set at its size; a second /s ends at once
    with 0; a key ends both with 0."""
    monitors = start_two_monitors(s)
    saver = s.saver("/s")
    shows_on_monitors(s, monitors)
    second = s.saver("/s")
    expect_exit(second, 0, "a second /s")
    check(len(saver_windows(s)) == 2, "the second /s made a window")
    s.xdotool("key", "space")
    expect_exit(saver, 0, "a key")
    check(not saver_windows(s), "a saver window is left after the key")
    check(stderr_of(saver) == "", f"the saver said {stderr_of(saver)!r}")


def monitors_input(s):
    """Whichever monitor the input is on, it ends every show: a click, motion of more than 4
    pixels (3 do not, even from one monitor to the other), the focus taken by another
    window."""
    monitors = start_two_monitors(s)
    three = ["mousemove_relative", "--", "3", "0"]
    for what, at, keep, close in [
            ("a click", "1500", [], ["click", "1"]),
            ("motion", "1500", [three], ["mousemove_relative", "--", "0", "2"]),
            ("motion across", "1278", [three], ["mousemove_relative", "--", "0", "2"]),
            ("the focus taken", "1500", [], None)]:
        s.xdotool("mousemove", at, "300")
        saver = s.saver("/s")
        shows_on_monitors(s, monitors)
        for command in keep:
            s.xdotool(*command)
        expect_running(saver, f"{what}: {keep}")
        if close:
            s.xdotool(*close)
        else:
            other = s.window("200x100", "100,100")
            other.command("focus")
        expect_exit(saver, 0, what)
        check(not saver_windows(s), f"{what}: a saver window is left")
        if not close:
            other.close()


def monitors_ends(s):
    """SIGTERM ends every show, and the saver by the signal; a drawing process killed ends the
    others, and the saver with one line and 1."""
    monitors = start_two_monitors(s)
    saver = s.saver("/s")
    shows_on_monitors(s, monitors)
    saver.send_signal(signal.SIGTERM)
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM to the saver on two monitors")
    check(not saver_windows(s), "a saver window is left after SIGTERM")
    saver = s.saver("/s")
    shows_on_monitors(s, monitors)
    children = [int(p) for p in s.run(["pgrep", "-P", str(saver.pid)]).stdout.split()]
    check(len(children) == 2, f"the drawing processes: {children}")
    os.kill(children[1], signal.SIGKILL)
    expect_exit(saver, 1, "a drawing process killed")
    expect_one_line(saver, "a drawing process killed", "the show on output")
    wait_until(lambda: not saver_windows(s), EXIT_WAIT, "the other saver window going")


def lock_screen(s):
    """A lock screen (i3lock) started while the saver runs ends it with 0, on one monitor and
    on two, and then has the keyboard and the pointer itself."""
    need_tools("i3lock", "xrandr")
    for shown in (None, "two"):
        # Each on a server of its own: the first lock screen stays until the case ends.
        if shown:
            shown = start_two_monitors(s)
        else:
            s.start_x()
            shown = ["1024x768+0+0"]
        saver = s.saver("/s")
        shows_on_monitors(s, shown)
        locker = s.start(["i3lock", "-n", "-c", "203040"])
        expect_exit(saver, 0, f"on {len(shown)} monitor(s): the lock screen")
        expect_running(locker, "the lock screen")
        check(not saver_windows(s), "a saver window is left over the lock screen")


def monitors_server_death(s):
    """The X server killed under a saver on two monitors: every process sees it, and the saver
    tells it once, in one line, and ends with 1."""
    monitors = start_two_monitors(s)
    saver = s.saver("/s")
    shows_on_monitors(s, monitors)
    s.x.proc.kill()
    s.x.proc.wait(10)
    expect_exit(saver, 1, "the saver on two monitors after the server's death")
    expect_one_line(saver, "the server killed", "lost the connection")


def monitors_hotplug(s):
    """The saver follows the monitors as RandR tells of changes: a monitor added (to two, or to
    one) gets its show at its size, one removed takes only its own show with it. (Xvfb tells of no change of
    monitors alone, so each comes with a change of the screen's mode and back, which it tells
    of.)"""
    monitors = start_two_monitors(s)
    for args in (["--newmode", "small", "0", "1280", "0", "0", "0", "1024", "0", "0", "0"],
                 ["--addmode", "screen", "small"]):
        check(s.run(["xrandr", *args]).returncode == 0, f"xrandr {args}")

    def change(*args):
        for command in (args, ("--output", "screen", "--mode", "small"),
                        ("--output", "screen", "--mode", "2304x1024")):
            result = s.run(["xrandr", *command])
            check(result.returncode == 0, f"xrandr {command}: {result.stderr.strip()}")

    saver = s.saver("/s")
    shows_on_monitors(s, monitors)
    change("--setmonitor", "N", "512/135x256/68+1280+768", "none")
    shows_on_monitors(s, monitors + ["512x256+1280+768"])
    change("--delmonitor", "R")
    wait_until(lambda: len(saver_windows(s)) == 2, EXIT_WAIT, "the removed monitor's show ending")
    expect_running(saver, "a monitor removed")
    shows_on_monitors(s, [monitors[0], "512x256+1280+768"])
    s.xdotool("key", "space")
    expect_exit(saver, 0, "a key")
    # Started on one monitor, the saver gives one added later its show.
    change("--delmonitor", "N")
    saver = s.saver("/s")
    shows_on_monitors(s, [monitors[0]])
    change("--setmonitor", "R", MONITORS[1][1], "none")
    shows_on_monitors(s, monitors)
    s.xdotool("key", "space")
    expect_exit(saver, 0, "a key after a monitor was added to one")


# ---- preview and embedding ---------------------------------------------------------------


def window_info(s, window):
    info = s.run(["xwininfo", "-id", str(window)]).stdout
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(": ")
        values[key] = value.strip()
    return info, values


def preview(s):
    """/p ID: a child 'Preview' of the parent's size shows the show; input does not close
    it; the parent's destruction ends it with 0; an ID that is no window gives -1."""
    s.start_x()
    parent = s.window("400x300", "50,60")
    saver = s.saver("/p", str(parent.id))
    children = wait_until(lambda: s.run(["xdotool", "search", "--name", "^Preview$"]).stdout
                          .split(), 20, "the preview window")
    check(len(children) == 1, f"one preview window expected: {children}")
    tree = s.run(["xwininfo", "-id", children[0], "-tree"]).stdout
    check(f"Parent window id: {parent.hex}" in tree, f"the preview's parent: {tree}")
    _, info = window_info(s, children[0])
    check((info["Width"], info["Height"]) == ("400", "300"), f"the preview's size: {info}")
    check((info["Relative upper-left X"], info["Relative upper-left Y"]) == ("0", "0"),
          f"the preview's place: {info}")
    ref = s.reference(400, 300)
    s.wait_for_picture(ref, parent.geometry)
    s.xdotool("mousemove", "100", "100", "mousemove", "300", "250", "click", "1")
    s.xdotool("key", "space")
    expect_running(saver, "input over the preview")
    # The preview fills its parent whatever its size, and the show starts again at that size.
    parent.command("resize 360 250")
    s.wait_for_picture(s.reference(360, 250), "360x250+50+60", "the preview after its parent grew")
    check(window_info(s, children[0])[1]["Width"] == "360", "the preview kept its first size")
    parent.command("destroy")
    expect_exit(saver, 0, "the parent destroyed")
    # /l is the same switch; the parent going with its client's connection ends it too.
    parent = s.window("400x300", "50,60")
    saver = s.saver("/l", str(parent.id))
    s.wait_for_picture(ref, parent.geometry)
    parent.close()
    expect_exit(saver, 0, "the parent's client gone")
    parent = s.window("400x300", "50,60")
    saver = s.saver("/p", str(parent.id))
    s.wait_for_picture(ref, parent.geometry)
    saver.send_signal(signal.SIGTERM)
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM to the preview")
    parent.close()
    for bad in ("1", "0", "4294967295", "-5", "4294967296", "12abc"):
        saver = s.saver("/p", bad)
        expect_exit(saver, 255, f"/p {bad}")
        expect_one_line(saver, f"/p {bad}")


def embedded(s):
    """--window-id, --root with XSCREENSAVER_WINDOW (hex or decimal) or the root window:
    the saver draws in the given window, starts again at each new size of it and ends by
    SIGTERM."""
    s.start_x()
    window = s.window("500x400", "30,40")
    saver = s.saver("--window-id", window.hex)
    s.wait_for_picture(s.reference(500, 400), window.geometry)
    # The daemon holds the input: none of it is the saver's.
    s.xdotool("mousemove", "100", "100", "mousemove", "400", "300", "click", "1", "key", "a")
    expect_running(saver, "input over the daemon's window")
    # The window grows: the show starts again at the new size.
    window.command("resize 600 450")
    s.wait_for_picture(s.reference(600, 450), "600x450+30+40", "the picture after a resize")
    saver.send_signal(signal.SIGTERM)
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM to --window-id")
    window.close()
    window = s.window("320x200", "30,40")
    ref = s.reference(320, 200)
    saver = s.saver("--root", "--window-id", window.hex)
    s.wait_for_picture(ref, window.geometry, "the settings preview form")
    window.command("destroy")
    expect_exit(saver, 0, "the daemon's window destroyed")
    for as_hex in (True, False):
        window = s.window("320x200", "30,40")
        value = window.hex if as_hex else str(window.id)
        saver = s.saver("-root", env=s.env({"XSCREENSAVER_WINDOW": value}))
        s.wait_for_picture(ref, window.geometry, f"XSCREENSAVER_WINDOW={value}")
        saver.send_signal(signal.SIGTERM)
        expect_signal_end(saver, signal.SIGTERM, f"SIGTERM with XSCREENSAVER_WINDOW={value}")
        window.close()
    embedded_root_and_errors(s)


def embedded_root_and_errors(s):
    """With XSCREENSAVER_WINDOW unset, --root draws on the root window, with the X toolkit
    options that display modes are given; IDs that name no window, and visuals other than the
    default, give -1."""
    saver = s.saver("--root", "-fps", "-install", "-visual", "default")
    s.wait_for_picture(s.reference(s.x.width, s.x.height), what="the root window")
    saver.send_signal(signal.SIGTERM)
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM to --root on the root window")
    for env, args in [({"XSCREENSAVER_WINDOW": "0xzz"}, ["--root"]),
                      ({"XSCREENSAVER_WINDOW": "1"}, ["--root"]), ({}, ["--window-id", "1"]),
                      ({}, ["--root", "-visual", "TrueColor"])]:
        saver = s.saver(*args, env=s.env(env))
        expect_exit(saver, 255, f"{args} {env}")
        expect_one_line(saver, f"{args} {env}")


# ---- window mode and the command line ---------------------------------------------------


def lumissa_windows(s):
    result = s.run(["xdotool", "search", "--name", "^Lumissa$"])
    return [int(w) for w in result.stdout.split()]


def window_of(s, saver):
    """The window-mode saver's window, once it is there; a saver that ends first fails."""
    def probe():
        check(saver.poll() is None,
              f"the saver ended with {saver.returncode} before its window: {stderr_of(saver)!r}")
        return lumissa_windows(s)
    return wait_until(probe, PICTURE_WAIT, "the window")[0]


# The bound of the saver's memory in a parent of 2^30 pixels: its surface capped at 2^28
# pixels of 4 bytes, the image for the server a band of 64 MiB. Before the cap it grew past
# 8 GiB.
HUGE_PARENT_MEMORY = 2 << 30


def memory_of(pid):
    """The process's peak and current resident memory, in bytes."""
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f)
    return [int(fields[name].split()[0]) * 1024 for name in ("VmHWM", "VmRSS")]


def preview_huge_parent(s):
    """The preview in a parent grown to 32767x32767: the show starts again on a surface of the
    largest size there is to draw (16384x16384, the render tool's 2^28 pixels), in the top-left
    corner; the saver's peak memory stays bounded, and SIGTERM in the middle of that drawing
    ends it by the signal."""
    s.start_x()
    parent = s.window("400x300", "0,0")
    saver = s.saver("/p", str(parent.id), env=s.env({"LUMISSA_THREADS": "1"}))
    s.wait_for_picture(s.reference(400, 300), parent.geometry)
    child = wait_until(lambda: s.run(["xdotool", "search", "--name", "^Preview$"]).stdout
                       .split(), 20, "the preview window")[0]
    parent.command("resize 32767 32767")
    wait_until(lambda: window_info(s, child)[1]["Width"] == "32767", 20,
               "the preview at its parent's new size")
    # The new surface of a GiB is made, then the Julia set drawn on it for seconds.
    wait_until(lambda: memory_of(saver.pid)[1] >= 1 << 30, 20, "the surface at the new size")
    time.sleep(1)
    check(watch_for_drawing(saver.pid, time.monotonic() + 5), "no drawing at the new size")
    peak, current = memory_of(saver.pid)
    saver.send_signal(signal.SIGTERM)
    started = time.monotonic()
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM during the drawing at 16384x16384")
    log(f"peak memory {peak / 2**20:.0f} MiB (resident {current / 2**20:.0f} MiB at SIGTERM), "
        f"ended {time.monotonic() - started:.2f} s after SIGTERM")
    check(peak < HUGE_PARENT_MEMORY, f"peak memory {peak / 2**20:.0f} MiB, more than "
          f"{HUGE_PARENT_MEMORY / 2**20:.0f} MiB")


def window_mode(s):
    """--window: an ordinary window "Lumissa" with the program's icon shows the show at its
    size; input does not end it, a resize starts the show again at the new size; q, Q,
    Escape, Ctrl+C and the close request end it with 0, SIGTERM by the signal."""
    s.start_x()
    saver = s.saver("--window", "-geometry", "500x400+30+40")
    s.wait_for_picture(s.reference(500, 400), "500x400+30+40", "the Julia set in the window")
    window = lumissa_windows(s)[0]
    props = s.run(["xprop", "-id", str(window), "WM_CLASS", "_NET_WM_ICON", "WM_PROTOCOLS"])
    check('"lumissa", "Lumissa"' in props.stdout and "Icon (32 x 32)" in props.stdout and
          "WM_DELETE_WINDOW" in props.stdout, f"the window's properties: {props.stdout[:300]}")
    s.xdotool("mousemove", "100", "100", "mousemove", "300", "250", "click", "1")
    # A plain c is input too: only Ctrl+C ends the window.
    s.xdotool("windowfocus", "--sync", str(window), "key", "a", "c", "space", "Return")
    expect_running(saver, "input in the window")
    # A new size that keeps one side starts the show again too.
    for width, height in ((360, 400), (500, 400), (500, 300)):
        s.xdotool("windowsize", "--sync", str(window), str(width), str(height))
        s.wait_for_picture(s.reference(width, height), f"{width}x{height}+30+40",
                           f"the Julia set after a resize to {width}x{height}")
    s.xdotool("windowsize", "--sync", str(window), "360", "250")
    s.wait_for_picture(s.reference(360, 250), "360x250+30+40", "the Julia set after a resize")
    s.xdotool("windowfocus", "--sync", str(window), "key", "q")
    expect_exit(saver, 0, "q in the window")
    for keys in (["Q"], ["Escape"], ["ctrl+c"]):
        saver = s.saver("--window")
        window = window_of(s, saver)
        _, info = window_info(s, window)
        check((info["Width"], info["Height"]) == ("1024", "768"), f"the default size: {info}")
        s.xdotool("windowfocus", "--sync", str(window), "key", *keys)
        expect_exit(saver, 0, f"{keys} in the window")
    for close in ("request", "signal"):
        saver = s.saver("--window")
        window = window_of(s, saver)
        if close == "request":
            check(s.run([s.args.xclient, "close", str(window)]).returncode == 0, "xclient close")
            expect_exit(saver, 0, "the window manager's close request")
        else:
            saver.send_signal(signal.SIGTERM)
            expect_signal_end(saver, signal.SIGTERM, "SIGTERM in window mode")


def window_corners(s):
    """-geometry with negative offsets counts from the right and bottom edges of the screen,
    and tells the window manager that corner as the window's gravity, as X programs do."""
    s.start_x()
    for geometry, gravity, at in [("300x200-0-0", "SouthEast", (724, 568)),
                                  ("300x200-10+20", "NorthEast", (714, 20)),
                                  ("300x200+5-7", "SouthWest", (5, 561)),
                                  ("300x200+5+6", "NorthWest", (5, 6))]:
        saver = s.saver("--window", "-geometry", geometry)
        window = window_of(s, saver)
        hints = s.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"]).stdout
        check(f"window gravity: {gravity}" in hints and "user specified location" in hints,
              f"{geometry}: the hints {hints!r}")
        _, info = window_info(s, window)
        placed = (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]))
        check(placed == at, f"{geometry}: the window at {placed}, not {at}")
        s.wait_for_picture(s.reference(300, 200), f"300x200+{at[0]}+{at[1]}",
                           f"{geometry}: the Julia set in that corner")
        s.xdotool("windowfocus", "--sync", str(window), "key", "q")
        expect_exit(saver, 0, f"{geometry}: q")


def command_line(s):
    """--help and --version go to standard output with 0; an unknown long option is refused
    with -1 at once, before any window or grab; so is a bad geometry."""
    s.start_x()
    for option in ("--help", "-h", "-help", "--version"):
        result = s.run([s.args.saver, option])
        check(result.returncode == 0 and result.stderr == "", f"{option}: {result}")
        check(("--window-id" in result.stdout) if option != "--version" else
              result.stdout.startswith("lumissa "), f"{option}: {result.stdout!r}")
    for args in (["--settings"], ["--stop"], ["--window", "-geometry", "0x10"]):
        saver = s.saver(*args)
        expect_exit(saver, 255, f"{args}")
        check(not saver_windows(s) and not lumissa_windows(s), f"{args} made a window")
        first = stderr_of(saver).splitlines()[0]
        check(first.startswith("lumissa: "), f"{args}: {first!r}")
    result = s.run([s.args.saver, "--settings"])
    check("--window" in result.stderr.split("\n", 1)[1], "the usage after an unknown option")


# ---- signals and failures ----------------------------------------------------------------


def proc_stat(pid):
    """The process's scheduling state and its CPU seconds so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rpartition(")")[2].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return fields[0], (int(fields[11]) + int(fields[12])) / ticks


def ended(pid):
    """Whether a process that is not our child has ended: a zombie, or gone, which its parent
    may make it at any moment, between two looks too."""
    try:
        return proc_stat(pid)[0] == "Z"
    except OSError:
        return True


def watch_for_drawing(pid, until):
    """Waits until the process runs (it only runs while it draws); False at the deadline."""
    while time.monotonic() < until:
        with contextlib.suppress(FileNotFoundError):
            if proc_stat(pid)[0] == "R":
                return True
        time.sleep(0.0005)
    return False


def cpu_ns(pid):
    """The process's time on a processor so far, in nanoseconds."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def watch_for_throttled_drawing(pid, until):
    """Waits until a throttled process draws: more than a millisecond on a processor within
    ten (waking up from a stop to wait again takes microseconds); False at the deadline."""
    looks = []
    while time.monotonic() < until:
        with contextlib.suppress(FileNotFoundError):
            looks = [(t, ns) for t, ns in looks if t > time.monotonic() - 0.01]
            looks.append((time.monotonic(), cpu_ns(pid)))
            if looks[-1][1] - looks[0][1] > 1_000_000:
                return True
        time.sleep(0.0005)
    return False


def pixel_of(s, image, x, y):
    result = s.run(["convert", image, "-format", f"%[hex:p{{{x},{y}}}]", "info:"])
    check(result.returncode == 0, f"convert: {result.stderr.strip()}")
    return result.stdout.strip().lower()


def signal_during_drawing(s):
    """While the Julia set is drawn it builds up on the screen from the top; SIGTERM then ends
    the drawing at once and the saver by the signal: the saver's window, the test's own, which
    keeps the last picture, shows the top of the Julia set and not its bottom. The saver draws
    with one thread, throttled, so that the drawing lasts long enough to be seen."""
    s.start_x(screen="3000x2000x24")
    ref = s.reference(3000, 2000)
    top, bottom = pixel_of(s, ref, 1500, 10), pixel_of(s, ref, 1500, 1990)
    check("000000" not in (top, bottom), "the test points of the Julia set are black")
    window = s.window("3000x2000", "0,0")
    saver = s.saver("--window-id", window.hex, env=s.env({"LUMISSA_THREADS": "1"}))

    def shown():
        return window.ask("pixel 1500 10"), window.ask("pixel 1500 1990")

    def progress():
        return {(top, "000000"): "under way", (top, bottom): "done"}.get(shown())

    with Throttle(saver):
        state = wait_until(progress, PICTURE_WAIT, "the Julia set building up", interval=0.001)
        saver.send_signal(signal.SIGTERM)
        check(state == "under way", "the Julia set was complete before its top rows were seen")
        expect_signal_end(saver, signal.SIGTERM, "SIGTERM during the drawing")
    check(shown() == (top, "000000"),
          f"after SIGTERM the window shows {shown()} at the top and the bottom: the drawing "
          "went on to its end")


def key_during_drawing(s):
    """A key while the Julia set is drawn at 3840x2160 by one thread ends /s with 0 at once,
    before the drawing is complete: rows below those drawn when the key came never reach the
    screen; q does the same in window mode. The screen is read in place, at every millisecond,
    and the saver runs a few milliseconds in every 44 (throttled), so that each stage of its
    drawing lasts long enough to be seen."""
    x = s.start_x(screen="3840x2160x24", fbdir=tempfile.mkdtemp(dir=s.work))
    ref = s.reference(3840, 2160)
    # The top rows come fast; the middle ones, where the set is, take most of the time.
    top, middle, low = (1920, 10), (1920, 900), (1920, 1450)
    colour = {p: pixel_of(s, ref, *p) for p in (top, middle, low)}
    check("000000" not in colour.values(), f"test points of the Julia set are black: {colour}")
    for args, key in ((["/s"], "space"), (["--window", "-geometry", "3840x2160+0+0"], "q")):
        saver = s.saver(*args, env=s.env({"LUMISSA_THREADS": "1"}))
        with Throttle(saver):
            wait_until(lambda: x.screen.pixel(*top) == colour[top], PICTURE_WAIT,
                       f"{args}: the top rows of the Julia set", interval=0.001)
            s.xdotool("key", key)
            check(x.screen.pixel(*middle) == "000000",
                  f"{args}: the drawing had reached row {middle[1]} before the key was sent")
            reached = watch_until_exit(saver, lambda: x.screen.pixel(*low) == colour[low])
        expect_exit(saver, 0, f"{args}: {key} during the drawing")
        check(not reached, f"{args}: the drawing went on after {key}: row {low[1]} reached "
              "the screen")


def dragon_signal(s):
    """SIGTERM during the dragon's level 18, the last drawing of its scene: the drawing ends
    at once, and the saver by the signal. The saver draws in a window of the test, which keeps
    the last picture after the saver has gone; from a second before level 18 the saver is
    throttled, so that the signal comes while that short drawing runs."""
    s.start_x()
    window = s.window("1024x768", "0,0")
    started = time.monotonic()
    saver = s.saver("--window-id", window.hex)
    s.wait_for_picture(s.reference(1024, 768))
    # Level 18 is drawn 100 + 10000 + 18 * 2000 ms after the window was made, plus the time
    # the 19 drawings before it took, which the process's CPU time so far bounds. The level
    # before ends 2000 ms earlier, so watching from a second early sees no other drawing.
    while time.monotonic() < started + 46.1 + proc_stat(saver.pid)[1] - 1.0:
        check(saver.poll() is None, "the saver ended during the show")
        time.sleep(0.05)
    with Throttle(saver):
        caught = watch_for_throttled_drawing(saver.pid, time.monotonic() + 7)
        saver.send_signal(signal.SIGTERM)
        expect_signal_end(saver, signal.SIGTERM, "SIGTERM at the dragon's level 18")
    # Each level is drawn on a cleared window: a drawing ended part of the way shows no level
    # whole. On a loaded machine the drawings run behind the CPU-time estimate, and the signal
    # may come during level 17 instead: that drawing ends at once all the same.
    whole = []
    for level in (18, 17):
        path = os.path.join(s.work, f"dragon-{level}.png")
        result = s.run([s.args.render, "--figure", "dragon", "--level", str(level), "--size",
                        "1024x768", "--output", path], timeout=120)
        check(result.returncode == 0, f"lumissa-render: {result.stderr.strip()}")
        if s.differing_pixels(path) == 0:
            whole.append(level)
    log("SIGTERM came " + ("while a drawing ran" if caught else "between drawings") +
        "; the screen shows " + (f"the dragon's level {whole[0]} whole" if whole else
                                 "no level whole"))
    check(not (caught and whole),
          f"the drawing of level {whole and whole[0]} went on to its end after SIGTERM")


def resize_storm(s):
    """10 000 resizes of the daemon's window, then SIGTERM: the saver acts on the last size
    only and serves the signal within one drawing, whatever the backlog."""
    s.start_x()
    window = s.window("320x200", "30,40")
    saver = s.saver("--window-id", window.hex)
    s.wait_for_picture(s.reference(320, 200), window.geometry)
    window.command("storm 10000")
    saver.send_signal(signal.SIGTERM)
    started = time.monotonic()
    # Acting on every size would take a drawing each, 10 000 of them: far beyond this bound.
    code = wait_exit(saver, "the saver after 10 000 resizes and SIGTERM", STORM_WAIT)
    check(code == -signal.SIGTERM, f"exit code {code} after 10 000 resizes and SIGTERM")
    log(f"the saver ended {time.monotonic() - started:.2f} s after SIGTERM")
    saver = s.saver("--window-id", window.hex)
    s.wait_for_picture(s.reference(320, 200), window.geometry)
    # The storm ends on a size of its own, which only the last size of the burst gives.
    window.command("storm 2000 300 180")
    s.wait_for_picture(s.reference(300, 180), "300x180+30+40", "the show after the storm")
    saver.send_signal(signal.SIGTERM)
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM after the storm")


def frozen_server(s):
    """With the X server stopped, SIGTERM still ends the saver by the signal, within about a
    second; the server, continued, is healthy."""
    x = s.start_x()
    for args in (["/s"], ["--window"]):
        saver = s.saver(*args)
        s.wait_for_picture(s.reference(1024, 768))
        os.kill(x.proc.pid, signal.SIGSTOP)
        try:
            saver.send_signal(signal.SIGTERM)
            started = time.monotonic()
            expect_signal_end(saver, signal.SIGTERM, f"SIGTERM to {args} with the server stopped")
            log(f"{args} ended {time.monotonic() - started:.2f} s after SIGTERM")
        finally:
            os.kill(x.proc.pid, signal.SIGCONT)
        # Continued, the server catches up on its backlog and then answers new clients.
        wait_until(lambda: s.run(["xdotool", "getmouselocation"]).returncode == 0, EXIT_WAIT,
                   "the continued server answering")
        wait_until(lambda: not saver_windows(s) and not lumissa_windows(s), EXIT_WAIT,
                   "the server freeing the saver's window")


def twenty_savers(s):
    """20 full-screen savers started at once: exactly one runs, the others end with 0."""
    s.start_x()
    savers = [s.saver("/s") for _ in range(20)]
    s.wait_for_picture(s.reference(1024, 768))
    running = wait_until(lambda: [p for p in savers if p.poll() is None] if
                         sum(p.poll() is None for p in savers) == 1 else None, EXIT_WAIT,
                         "one saver left running")
    for p in savers:
        if p is not running[0]:
            expect_exit(p, 0, "a saver that found another running")
    check(len(saver_windows(s)) == 1, f"saver windows: {saver_windows(s)}")
    s.xdotool("key", "space")
    expect_exit(running[0], 0, "a key to the one saver")


def server_death(s):
    """Killing the X server ends the saver promptly with a clear line and a non-zero code."""
    x = s.start_x()
    saver = s.saver("/s")
    s.wait_for_picture(s.reference(1024, 768))
    x.proc.kill()
    x.proc.wait(10)
    started = time.monotonic()
    code = wait_exit(saver, "the saver after the server's death")
    log(f"the saver ended {time.monotonic() - started:.2f} s after the server")
    check(code > 0, f"exit code {code} after the server's death, expected a non-zero code")
    expect_one_line(saver, "the server killed")


def unused_display():
    for n in range(500, 1000):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return f":{n}"
    raise Skip("no unused display number")


def no_display(s):
    """No display, or one that cannot be reached: one line on standard error, exit -1.
    A bad switch is refused before any display is needed."""
    cases = [(["/s"], {}), (["/p", "5"], {}), (["--root"], {}), (["/s"], {"DISPLAY": unused_display()}),
             (["-r"], {}), (["/x"], {}), (["--root", "/s"], {})]
    for args, env in cases:
        saver = s.saver(*args, env=s.env(env, display=False))
        expect_exit(saver, 255, f"{args} {env}")
        expect_one_line(saver, f"{args} {env}")


def configure(s):
    """No arguments, /c and /c:ID run the about box (owned by window ID), whose OK ends the
    process with the dialog's result, 1; SIGTERM ends it by the signal."""
    s.start_x()
    owner = s.window("200x100", "600,500")
    for args in ([], ["/c"], [f"/c:{owner.id}"]):
        saver = s.saver(*args)
        box = wait_until(lambda: s.run(["xdotool", "search", "--name", "^Лумисса$"]).stdout
                         .split(), 20, f"the about box of {args}")[0]
        transient = s.run(["xprop", "-id", box, "WM_TRANSIENT_FOR"]).stdout
        owned = any(":" in a for a in args)
        check((owner.hex in transient) == owned,
              f"{args}: the about box's owner: {transient.strip()}")
        s.xdotool("windowfocus", "--sync", box, "key", "Return")
        expect_exit(saver, 1, f"OK in the about box of {args}")
    saver = s.saver("/c")
    wait_until(lambda: s.run(["xdotool", "search", "--name", "^Лумисса$"]).stdout, 20,
               "the about box")
    saver.send_signal(signal.SIGTERM)
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM to the about box")


# ---- xscreensaver -----------------------------------------------------------------------


def xscreensaver_home(s, user):
    """A home with ~/.xscreensaver running a copy of the saver that the user can execute."""
    home = tempfile.mkdtemp(prefix="lumissa-xss-")
    s.stack.callback(shutil.rmtree, home, True)
    os.chmod(home, 0o755)
    saver = os.path.join(home, "lumissa")
    shutil.copy(s.args.saver, saver)
    os.chmod(saver, 0o755)
    with open(os.path.join(home, ".xscreensaver"), "w") as f:
        f.write("mode: one\nselected: 0\ntimeout: 1:00:00\ncycle: 1:00:00\nlock: False\n"
                "fade: False\nunfade: False\nsplash: False\ndpmsEnabled: False\n"
                f"verbose: True\nprograms: {saver} --root \\n\\\n\n")
    if user:
        for path in (home, saver, os.path.join(home, ".xscreensaver")):
            os.chown(path, user.pw_uid, user.pw_gid)
    return home, saver


def pids_of(binary):
    pids = []
    for entry in os.listdir("/proc"):
        with contextlib.suppress(OSError):
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if f.read().split(b"\0")[0] == binary.encode():
                    pids.append(int(entry))
    return pids


def kill_pids(binary):
    for pid in pids_of(binary):
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGKILL)


def xscreensaver(s):
    """Under xscreensaver with 'programs: lumissa --root', activation shows our picture and
    deactivation ends our process; -next ends it by SIGTERM, which the daemon logs as a normal
    end. (On deactivation the daemon's drawing process goes too, before it could log.)"""
    need_tools("xscreensaver", "xscreensaver-command")
    s.start_x()
    user = test_user()
    home, saver = xscreensaver_home(s, user)
    s.stack.callback(kill_pids, saver)
    as_user = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []} if user else {}
    env = s.env({"HOME": home})
    daemon = s.start(["xscreensaver", "-no-splash", "-verbose"], env=env, cwd=home,
                     start_new_session=True, **as_user)

    def command(*args):
        check(s.run(["xscreensaver-command", *args], env=env, cwd=home, **as_user).returncode
              == 0, f"xscreensaver-command {' '.join(args)} failed")

    wait_until(lambda: s.run(["xscreensaver-command", "-version"], env=env, cwd=home, **as_user)
               .returncode == 0, 30, "the xscreensaver daemon")
    for stop in ("-deactivate", "-next"):
        command("-activate")
        pid = wait_until(lambda: pids_of(saver), 30, "our saver started by xscreensaver")[0]
        s.wait_for_picture(s.reference(1024, 768), what="the Julia set under xscreensaver")
        command(stop)
        started = time.monotonic()
        wait_until(lambda: ended(pid), EXIT_WAIT, f"the saver's end after {stop}",
                   interval=0.02)
        log(f"the saver ended {time.monotonic() - started:.2f} s after {stop}")
        if stop == "-next":
            word = f"child pid {pid} ({saver}) exited normally with SIGTERM"
            wait_until(lambda: word in stderr_of(daemon), EXIT_WAIT, f"'{word}' in the log")


CASES = {
    "fullscreen-julia": fullscreen_julia,
    "fullscreen-no-shm": fullscreen_no_shm,
    "fullscreen-motion": fullscreen_motion,
    "fullscreen-single": fullscreen_single,
    "fullscreen-signals": fullscreen_signals,
    "monitors-show": monitors_show,
    "monitors-input": monitors_input,
    "monitors-ends": monitors_ends,
    "monitors-hotplug": monitors_hotplug,
    "monitors-server-death": monitors_server_death,
    "lock-screen": lock_screen,
    "preview": preview,
    "preview-huge-parent": preview_huge_parent,
    "window": window_mode,
    "window-corners": window_corners,
    "command-line": command_line,
    "embedded": embedded,
    "signal-during-drawing": signal_during_drawing,
    "key-during-drawing": key_during_drawing,
    "dragon-signal": dragon_signal,
    "server-death": server_death,
    "resize-storm": resize_storm,
    "frozen-server": frozen_server,
    "twenty-savers": twenty_savers,
    "no-display": no_display,
    "configure": configure,
    "xscreensaver": xscreensaver,
}


def main():
    args = case_arguments(CASES, "--saver", "--render", "--window-tool", "--xclient", "--work")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    def case():
        need_tools("Xvfb", "xdotool", "xwininfo", "xprop", "import", "compare", "convert")
        with contextlib.ExitStack() as stack:
            CASES[args.case](Case(args, stack))

    return run_case(case)


if __name__ == "__main__":
    sys.exit(main())
