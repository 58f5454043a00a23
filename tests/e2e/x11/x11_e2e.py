#!/usr/bin/env python3
"""End-to-end tests of the lumissa binary on X displays.

Each case starts an Xvfb server of its own (it picks a free display number itself), runs the
saver and the tools against it, and stops everything it started, by process ID, whatever the
outcome. Every wait is bounded. Exit codes: 0 pass, 1 fail, 77 skipped (a tool is missing).

    x11_e2e.py CASE --saver PATH --render PATH --window-tool PATH --xclient PATH --work DIR
"""

import contextlib
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import (EXIT_WAIT, Skip, case_arguments, check, expect_exit, expect_one_line,
                     expect_running, expect_signal_end, log, need_tools, run_case, stderr_of,
                     stop_process, test_user, wait_exit, wait_until)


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


class Xvfb:
    def __init__(self, stack, screen="1024x768x24", extra=()):
        rfd, wfd = os.pipe()
        # -noreset: when its last client goes, the server would reset, and a client that
        # connects meanwhile (the next tool of a case) would be refused.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", screen, "-nolisten", "tcp",
             "-noreset", *extra], pass_fds=(wfd,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        stack.callback(stop_process, self.proc)
        os.close(wfd)
        with os.fdopen(rfd, "rb") as stream:
            self.display = ":" + read_line(stream, 20, "Xvfb")
        self.width, self.height = (int(v) for v in screen.split("x")[:2])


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
    s.xdotool("windowfocus", "--sync", str(window), "key", "a", "space", "Return")
    expect_running(saver, "input in the window")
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


def command_line(s):
    """--help and --version go to standard output with 0; an unknown long option is refused
    with -1 at once, before any window or grab; so is a bad geometry."""
    s.start_x()
    for option in ("--help", "--version"):
        result = s.run([s.args.saver, option])
        check(result.returncode == 0 and result.stderr == "", f"{option}: {result}")
        check(("--window-id" in result.stdout) if option == "--help" else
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


def pixel_of(s, image, x, y):
    result = s.run(["convert", image, "-format", f"%[hex:p{{{x},{y}}}]", "info:"])
    check(result.returncode == 0, f"convert: {result.stderr.strip()}")
    return result.stdout.strip().lower()


def signal_during_drawing(s):
    """While the Julia set is drawn it builds up on the screen from the top; SIGTERM then lets
    the drawing end, shows it whole, and the saver ends by the signal."""
    s.start_x(screen="3000x2000x24")
    ref = s.reference(3000, 2000)
    top, bottom = pixel_of(s, ref, 1500, 10), pixel_of(s, ref, 1500, 1990)
    check("000000" not in (top, bottom), "the test points of the Julia set are black")
    window = s.window("3000x2000", "0,0")
    # On one thread the drawing lasts long enough to be seen under way.
    saver = s.saver("--window-id", window.hex, env={**s.env(), "LUMISSA_THREADS": "1"})

    def progress():
        shown = window.ask("pixel 1500 10"), window.ask("pixel 1500 1990")
        return {(top, "000000"): "under way", (top, bottom): "done"}.get(shown)

    state = wait_until(progress, PICTURE_WAIT, "the Julia set building up", interval=0.001)
    saver.send_signal(signal.SIGTERM)
    check(state == "under way", "the Julia set was complete before its top rows were seen")
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM during the drawing")
    check(s.differing_pixels(ref, "3000x2000+0+0") == 0,
          "the Julia set was not complete on the screen when the saver ended")


def dragon_signal(s):
    """SIGTERM during the dragon's level 18, the last drawing of its scene: the drawing is
    finished and shown, and the saver ends by the signal. The saver draws in a window of the test,
    which keeps the last picture after the saver has gone."""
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
    caught = watch_for_drawing(saver.pid, time.monotonic() + 7)
    saver.send_signal(signal.SIGTERM)
    log("SIGTERM came " + ("while level 18 was drawn" if caught else
                           "after level 18: its drawing was too short to be seen"))
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM at the dragon's level 18")
    # On a loaded machine the drawings run behind the CPU-time estimate, and the signal may
    # come during level 17 instead: that drawing must be finished and shown all the same.
    shown = []
    for level in (18, 17):
        path = os.path.join(s.work, f"dragon-{level}.png")
        result = s.run([s.args.render, "--figure", "dragon", "--level", str(level), "--size",
                        "1024x768", "--output", path], timeout=120)
        check(result.returncode == 0, f"lumissa-render: {result.stderr.strip()}")
        if s.differing_pixels(path) == 0:
            shown.append(level)
    check(shown, "the screen shows neither the dragon's level 18 nor its level 17 whole")
    log(f"the screen shows the dragon's level {shown[0]}")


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
    window.command("storm 2000")
    s.wait_for_picture(s.reference(320, 200), window.geometry, "the show after the storm")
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
    "preview": preview,
    "window": window_mode,
    "command-line": command_line,
    "embedded": embedded,
    "signal-during-drawing": signal_during_drawing,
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
