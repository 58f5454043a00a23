#!/usr/bin/env python3
"""End-to-end tests of the lumissa binary on a Wayland compositor.

Each case starts a headless sway of its own, as an unprivileged user with a runtime folder of
its own (sway refuses to run as root), runs the saver and the tools in that session, and stops
everything it started, by process ID, whatever the outcome. The headless seat has no keyboard
or pointer until a virtual one exists: keys come from wtype, the pointer from
lumissa-test-pointer, which keeps one virtual pointer for the whole case. Every wait is
bounded. Exit codes: 0 pass, 1 fail, 77 skipped (a tool is missing).

    wayland_e2e.py CASE --saver PATH --render PATH --pointer PATH --work DIR
"""

import contextlib
import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import (EXIT_WAIT, Failure, Throttle, case_arguments, check, expect_exit,
                     expect_one_line, expect_running, expect_signal_end, log, need_tools,
                     run_case, stderr_of, stop_process, test_user, wait_until,
                     watch_until_exit)


# Upper bounds of the waits: generous, since tests run in parallel and under sanitizers. They
# keep a broken saver from hanging the test; nothing is measured against them.
PICTURE_WAIT = 30
OUTPUT = "HEADLESS-1"
NESTED_OUTPUT = "WL-1"


class Sway:
    """A headless sway with one output of the given size, in a runtime folder of its own; or,
    inside another sway (outer), a nested one whose outputs are windows of the outer one, and
    go when those windows are closed (a headless output cannot be removed)."""

    def __init__(self, stack, user, size, rules=(), outer=None):
        self.width, self.height = (int(v) for v in size.split("x"))
        self.dir = tempfile.mkdtemp(prefix="lumissa-wayland-")
        stack.callback(shutil.rmtree, self.dir, True)
        self.as_user = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []} \
            if user else {}
        config = os.path.join(self.dir, "config")
        output = NESTED_OUTPUT if outer else OUTPUT
        with open(config, "w") as f:
            f.write(f"output {output} mode {size} position 0 0\nxwayland disable\n"
                    "default_border none\ndefault_floating_border none\n"
                    "focus_follows_mouse no\n" + "".join(r + "\n" for r in rules))
        if user:
            for path in (self.dir, config):
                os.chown(path, user.pw_uid, user.pw_gid)
        os.chmod(self.dir, 0o700)
        self.log = open(os.path.join(self.dir, "sway.log"), "w+")
        stack.callback(self.log.close)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.dir,
               "XDG_RUNTIME_DIR": self.dir, "WLR_BACKENDS": "headless",
               "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        if outer:
            env.update(WLR_BACKENDS="wayland", WAYLAND_DISPLAY=os.path.join(outer.dir,
                                                                           outer.socket))
        self.proc = subprocess.Popen(["sway", "-c", config], env=env, stdout=self.log,
                                     stderr=subprocess.STDOUT, start_new_session=True,
                                     **self.as_user)
        stack.callback(stop_process, self.proc, True)
        self.socket = wait_until(self.find_socket, 20, "the compositor's socket")
        self.swaysock = wait_until(lambda: glob.glob(os.path.join(self.dir, "sway-ipc.*.sock")),
                                   20, "sway's IPC socket")[0]
        wait_until(lambda: self.run(["swaymsg", "-t", "get_version"]).returncode == 0, 20,
                   "sway answering")

    def find_socket(self):
        if self.proc.poll() is not None:
            self.log.seek(0)
            raise Failure(f"sway ended ({self.proc.returncode}): {self.log.read()[-2000:]}")
        names = [n for n in os.listdir(self.dir) if n.startswith("wayland-") and
                 not n.endswith(".lock")]
        return names[0] if names else None

    def env(self, extra=None, wayland=True):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.dir,
               "XDG_RUNTIME_DIR": self.dir, "SWAYSOCK": self.swaysock}
        if wayland:
            env["WAYLAND_DISPLAY"] = self.socket
        env.update(extra or {})
        return {k: v for k, v in env.items() if v is not None}

    def run(self, argv, env=None, timeout=30):
        return subprocess.run(argv, env=env or self.env(), capture_output=True, text=True,
                              timeout=timeout, **self.as_user)

    def tree(self):
        result = self.run(["swaymsg", "-t", "get_tree"])
        check(result.returncode == 0, f"swaymsg get_tree: {result.stderr.strip()}")
        return json.loads(result.stdout)

    def views(self, app_id="lumissa"):
        """The windows of an app id, with their content on the screen as WxH+X+Y."""
        found = []

        def walk(node):
            if node.get("app_id") == app_id:
                r, w = node["rect"], node["window_rect"]
                node["geometry"] = (f"{w['width']}x{w['height']}+{r['x'] + w['x']}+"
                                    f"{r['y'] + w['y']}")
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.tree())
        return found

    def swaymsg(self, *args):
        result = self.run(["swaymsg", *args])
        check(result.returncode == 0, f"swaymsg {' '.join(args)}: {result.stdout.strip()}")

    def key(self, *args):
        """wtype makes a virtual keyboard, waits until clients have bound it, then types."""
        result = self.run(["wtype", "-s", "400", *args])
        check(result.returncode == 0, f"wtype {' '.join(args)}: {result.stderr.strip()}")


class Case:
    """What a case has at hand: the tools, its compositor and its work directory."""

    def __init__(self, args, stack):
        self.args = args
        self.stack = stack
        self.work = args.work
        self.user = test_user()
        if self.user:  # the session's tools write their screenshots here
            os.chown(self.work, self.user.pw_uid, self.user.pw_gid)
        self.sway = None
        self.references = {}

    def start_sway(self, size="1024x768", rules=()):
        self.sway = Sway(self.stack, self.user, size, rules)
        return self.sway

    def start(self, argv, env=None, stdin=None, stdout=subprocess.DEVNULL):
        name = os.path.basename(argv[0])
        err = open(os.path.join(self.work, f"{name}-{time.monotonic_ns()}.err"), "w+")
        self.stack.callback(err.close)
        proc = subprocess.Popen(argv, env=env or self.sway.env(), stdin=stdin, stdout=stdout,
                                stderr=err, **self.sway.as_user)
        proc.err = err
        self.stack.callback(stop_process, proc)
        return proc

    def saver(self, *args, env=None):
        return self.start([self.args.saver, *args], env=env)

    def pointer(self):
        return TestPointer(self)

    def render(self, width, height, *args, name):
        path = os.path.join(self.work, f"{name}-{width}x{height}.png")
        result = subprocess.run([self.args.render, "--size", f"{width}x{height}", *args],
                                capture_output=True, text=True, timeout=120)
        check(result.returncode == 0, f"lumissa-render: {result.stderr.strip()}")
        return path

    def reference(self, width, height):
        """The Julia set as lumissa-render draws it for a client area of this size."""
        key = (width, height)
        if key not in self.references:
            path = os.path.join(self.work, f"julia-{width}x{height}.png")
            self.render(width, height, "--figure", "julia", "--output", path, name="julia")
            self.references[key] = path
        return self.references[key]

    def show_frames(self, width, height):
        """The pictures of one show cycle after every step, with the ticks they come at."""
        frames = os.path.join(self.work, f"frames-{width}x{height}")
        timeline = os.path.join(self.work, f"timeline-{width}x{height}.txt")
        self.render(width, height, "--show", "--frames", frames, "--timeline", timeline,
                    name="show")
        with open(timeline) as f:
            ticks = [int(line.split("\t")[0]) for line in f]
        return [(ms, os.path.join(frames, f"{i + 1:04d}.png")) for i, ms in enumerate(ticks)]

    def screenshot(self, geometry=None):
        shot = os.path.join(self.work, "screen.png")
        region = ["-g", geometry_for_grim(geometry)] if geometry else []
        result = self.sway.run(["grim", *region, shot + ".tmp"])
        check(result.returncode == 0, f"grim: {result.stderr.strip()}")
        os.replace(shot + ".tmp", shot)
        return shot

    def column(self, x, top, bottom):
        """The colours of the output's pixels (x, top) to (x, bottom) as hex, by one grim."""
        result = subprocess.run(["grim", "-t", "ppm", "-g", f"{x},{top} 1x{bottom - top + 1}",
                                 "-"], env=self.sway.env(), capture_output=True, timeout=30,
                                **self.sway.as_user)
        check(result.returncode == 0, f"grim: {result.stderr.decode().strip()}")
        # P6, width, height, maximum, then the RGB bytes.
        pixels = result.stdout.split(b"\n", 3)[3]
        return [pixels[i:i + 3].hex() for i in range(0, len(pixels), 3)]

    def differing_pixels(self, expected, geometry=None):
        """Pixels of the output (or of a WxH+X+Y part of it) that differ from an image."""
        shot = self.screenshot(geometry)
        result = subprocess.run(["compare", "-metric", "AE", expected, shot, "null:"],
                                capture_output=True, text=True, timeout=30)
        check(result.returncode in (0, 1), f"compare: {result.stderr.strip()}")
        return int(float(result.stderr.split()[0]))

    def wait_for_picture(self, expected, geometry=None, what="the Julia set", before=None):
        """Waits until the output shows the image; before() runs ahead of every look."""
        started = time.monotonic()
        wait_until(lambda: (before and before()) or self.differing_pixels(expected, geometry) == 0,
                   PICTURE_WAIT, f"{what} pixel for pixel on the output")
        log(f"{what} on the output after {time.monotonic() - started:.2f} s")


def geometry_for_grim(geometry):
    """WxH+X+Y as grim takes it: 'X,Y WxH'."""
    size, x, y = geometry.split("+")
    return f"{x},{y} {size}"


class TestPointer:
    """One virtual pointer of lumissa-test-pointer, driven through its standard input."""

    def __init__(self, case):
        self.proc = case.start([case.args.pointer], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE)
        check(self.proc.stdout.readline().strip() == b"ready",
              f"the test pointer: {stderr_of(self.proc)}")

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().decode().strip()
        check(answer == "ok", f"test pointer: {command}: {answer!r} {stderr_of(self.proc)}")


def full_screen_view(s):
    views = wait_until(lambda: s.sway.views(), 20, "the saver's window")
    check(len(views) == 1, f"one saver window expected, found {len(views)}")
    return views[0]


# ---- full screen ------------------------------------------------------------------------


def fullscreen_show(s):
    """/s: a full-screen toplevel "Screen Saver" that does not inhibit idling shows the Julia set
    exactly at the output's size, then the show's next pictures, none before its time; a key
    ends it with 0."""
    sway = s.start_sway()
    frames = s.show_frames(sway.width, sway.height)
    started = time.monotonic()
    saver = s.saver("/s")
    s.wait_for_picture(s.reference(sway.width, sway.height))
    view = full_screen_view(s)
    check(view["name"] == "Screen Saver" and view["fullscreen_mode"] == 1 and
          not view["inhibit_idle"], f"the saver's window: {view['name']!r}, full screen "
          f"{view['fullscreen_mode']}, inhibits idling {view['inhibit_idle']}")
    check(view["geometry"] == f"{sway.width}x{sway.height}+0+0", f"at {view['geometry']}")
    for ms, frame in frames[1:4]:
        s.wait_for_picture(frame, what=f"the picture of {ms} ms")
        seen = time.monotonic() - started
        check(seen >= ms / 1000, f"the picture of {ms} ms was on the output after {seen:.2f} s")
    s.sway.key("a")
    expect_exit(saver, 0, "a key press")


def fullscreen_pointer(s):
    """Pointer input closes the saver: a click, the wheel, and motion of more than 4 pixels
    (horizontal plus vertical) from where the pointer came; a 3-pixel move does not."""
    sway = s.start_sway()
    ref = s.reference(sway.width, sway.height)
    pointer = s.pointer()
    cases = [
        # (what, commands that leave the saver running, the command that closes it)
        ("a 3-pixel move and 3 more", ["move 3 0"], "move 0 3"),
        ("a 4-pixel move and 1 more", ["move 2 2"], "move 1 0"),
        ("a 6-pixel move", [], "move 4 2"),
        ("a click", ["move 1 1"], "click"),
        ("the wheel", [], "wheel"),
    ]
    for what, keep, close in cases:
        saver = s.saver("/s")
        full_screen_view(s)
        # Motion of nothing brings the pointer over the saver, where distances count from and
        # where its image is hidden: the picture is exact only then.
        s.wait_for_picture(ref, what=f"{what}: the Julia set without a pointer",
                           before=lambda: pointer.send("move 0 0"))
        for command in keep:
            pointer.send(command)
        expect_running(saver, f"{what}: {keep}")
        pointer.send(close)
        expect_exit(saver, 0, f"{what}: {close}")


def fullscreen_focus(s):
    """Losing the keyboard focus closes the saver once it has had it: another workspace shown
    while the seat has no keyboard leaves it running; with a keyboard (wtype's, which waits
    before it types) the same change ends it with 0 before any key is typed."""
    sway = s.start_sway()
    saver = s.saver("/s")
    s.wait_for_picture(s.reference(sway.width, sway.height))
    sway.swaymsg("workspace", "2")
    sway.swaymsg("workspace", "1")
    expect_running(saver, "another workspace shown before the saver had a keyboard")
    typist = s.start(["wtype", "-s", "8000", "a"])
    # The virtual keyboard is there at once; its focus reaches the saver in a round trip.
    time.sleep(1.5)
    check(typist.poll() is None, "wtype ended before the saver lost the focus")
    sway.swaymsg("workspace", "2")
    expect_exit(saver, 0, "the keyboard focus going to another workspace")
    check(typist.poll() is None, "wtype typed before the saver had ended")


def fullscreen_single(s):
    """Of five full-screen savers started at once exactly one runs; the others end with 0."""
    sway = s.start_sway()
    savers = [s.saver("/s") for _ in range(5)]
    s.wait_for_picture(s.reference(sway.width, sway.height))
    running = wait_until(lambda: [p for p in savers if p.poll() is None] if
                         sum(p.poll() is None for p in savers) == 1 else None, EXIT_WAIT,
                         "one saver left running")
    for p in savers:
        if p is not running[0]:
            expect_exit(p, 0, "a saver that found another running")
    check(len(s.sway.views()) == 1, "more than one saver window")
    s.sway.key("a")
    expect_exit(running[0], 0, "a key to the one saver")
    # The claim goes with the saver that held it.
    saver = s.saver("/s")
    s.wait_for_picture(s.reference(sway.width, sway.height))
    s.sway.key("a")
    expect_exit(saver, 0, "a key to the next saver")


def claim_odd_states(s):
    """The one-saver claim holds whatever state the runtime folder is in and whatever name
    reaches the compositor: in each state, a second full-screen saver (started second, or
    first) ends at once with 0 and no word, and the one saver runs on. A claim taken by another
    user ends the saver with one line and 1."""
    sway = s.start_sway("320x240")
    ref = s.reference(sway.width, sway.height)
    old_lock = os.path.join(sway.dir, f"lumissa-{sway.socket}.lock")
    absolute = {"WAYLAND_DISPLAY": os.path.join(sway.dir, sway.socket)}
    os.symlink(sway.socket, os.path.join(sway.dir, "wayland-0"))

    def as_user(path):
        if s.user:
            os.chown(path, s.user.pw_uid, s.user.pw_gid, follow_symlinks=False)

    def lock_file(mode, owner_root=False):
        def make():
            with open(old_lock, "w"):
                pass
            as_user(old_lock) if not owner_root else None
            os.chmod(old_lock, mode)
        return make

    def read_only(on):
        os.chmod(sway.dir, 0o500 if on else 0o700)

    states = [
        ("the lock path a folder", lambda: os.mkdir(old_lock), {}),
        ("the lock file unreadable", lock_file(0o000), {}),
        ("the lock file another user's", lock_file(0o600, owner_root=True), {}),
        ("the lock path a dangling link", lambda: os.symlink("/nonexistent/lock", old_lock), {}),
        ("a read-only runtime folder", lambda: read_only(True), {}),
        ("XDG_RUNTIME_DIR unset", None, {"XDG_RUNTIME_DIR": None, **absolute}),
        ("XDG_RUNTIME_DIR relative", None, {"XDG_RUNTIME_DIR": "run/user", **absolute}),
        ("the compositor as wayland-0", None, {"WAYLAND_DISPLAY": None}),
        ("the compositor by its path", None, absolute),
    ]
    for what, make, env in states:
        if make:
            make()
        for first_env, second_env in ((sway.env(), sway.env(env)), (sway.env(env), sway.env())):
            first = s.saver("/s", env=first_env)
            s.wait_for_picture(ref, what=f"{what}: the first saver")
            second = s.saver("/s", env=second_env)
            expect_exit(second, 0, f"{what}: the second saver")
            check(stderr_of(second) == "", f"{what}: the second saver said {stderr_of(second)!r}")
            check(first.poll() is None and len(sway.views()) == 1,
                  f"{what}: the first saver ended, or two windows")
            sway.key("a")
            expect_exit(first, 0, f"{what}: a key to the one saver")
        read_only(False)
        if os.path.isdir(old_lock) and not os.path.islink(old_lock):
            os.rmdir(old_lock)
        elif os.path.lexists(old_lock):
            os.remove(old_lock)
    if s.user:
        claim_of_another_user(s, sway)


def claim_of_another_user(s, sway):
    """The claim's name bound by another user (root, here): one line, status 1, no window."""
    with open(f"/proc/{sway.proc.pid}/stat") as f:
        start = f.read().rpartition(")")[2].split()[19]
    squatter = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.stack.callback(squatter.close)
    squatter.bind(f"\0lumissa-saver-{s.user.pw_uid}-p{sway.proc.pid}-{start}")
    squatter.listen(4)
    saver = s.saver("/s")
    expect_exit(saver, 1, "a saver whose claim another user holds")
    expect_one_line(saver, "a saver whose claim another user holds", "the one-saver claim")
    check(not sway.views(), "a saver whose claim another user holds made a window")


def fullscreen_signals(s):
    """SIGTERM, SIGINT and SIGHUP close the saver the normal way (its window goes), then end
    the process by that same signal, as shells and screen-saver daemons expect."""
    sway = s.start_sway()
    ref = s.reference(sway.width, sway.height)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        saver = s.saver("/s")
        s.wait_for_picture(ref)
        saver.send_signal(sig)
        expect_signal_end(saver, sig, sig.name)
        check(not s.sway.views(), f"{sig.name}: the saver's window is left")


def pixel_of(image, x, y):
    result = subprocess.run(["convert", image, "-format", f"%[hex:p{{{x},{y}}}]", "info:"],
                            capture_output=True, text=True, timeout=30)
    check(result.returncode == 0, f"convert: {result.stderr.strip()}")
    return result.stdout.strip().lower()


def builds_up(s):
    """While the Julia set is drawn it builds up on the output from the top, frame by frame;
    SIGTERM then ends the drawing at once, and the saver by the signal."""
    sway = s.start_sway("3000x2000")
    ref = s.reference(3000, 2000)
    top, bottom = pixel_of(ref, 1500, 10), pixel_of(ref, 1500, 1990)
    check("000000" not in (top, bottom), "the test points of the Julia set are black")
    # On one thread the drawing lasts long enough to be seen under way.
    saver = s.saver("/s", env={**sway.env(), "LUMISSA_THREADS": "1"})

    def progress():
        column = s.column(1500, 10, 1990)
        shown = column[0], column[-1]
        return {(top, "000000"): "under way", (top, bottom): "done"}.get(shown)

    state = wait_until(progress, PICTURE_WAIT, "the Julia set building up", interval=0.001)
    saver.send_signal(signal.SIGTERM)
    check(state == "under way", "the Julia set was complete before its top rows were seen")
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM during the drawing")


def key_during_drawing(s):
    """A key while the Julia set is drawn at 3840x2160 by one thread ends /s with 0 at once,
    before the drawing is complete: rows below those drawn when the key came never reach the
    output; q does the same in window mode (tiled, the window fills the output). The saver
    runs a few milliseconds in every 44 (throttled), so that each stage of its drawing lasts
    long enough for grim to see it. The key comes from a wtype that types what it has read
    from its standard input when that closes, its keyboard bound long before."""
    sway = s.start_sway("3840x2160")
    ref = s.reference(3840, 2160)
    # The top rows come fast; the middle ones, where the set is, take most of the time.
    top, middle, low = (1920, 10), (1920, 900), (1920, 1450)
    colour = {p: pixel_of(ref, *p) for p in (top, middle, low)}
    check("000000" not in colour.values(), f"test points of the Julia set are black: {colour}")
    for args, key in ((["/s"], b"a"), (["--window"], b"q")):
        typist = s.start(["wtype", "-"], stdin=subprocess.PIPE)
        time.sleep(1)
        saver = s.saver(*args, env=sway.env({"LUMISSA_THREADS": "1"}))
        with Throttle(saver):
            wait_until(lambda: s.column(*top, top[1])[0] == colour[top], PICTURE_WAIT,
                       f"{args}: the top rows of the Julia set", interval=0.001)
            typist.stdin.write(key)
            typist.stdin.close()
            check(s.column(*middle, middle[1])[0] == "000000",
                  f"{args}: the drawing had reached row {middle[1]} before the key was sent")
            reached = watch_until_exit(saver, lambda: s.column(*low, low[1])[0] == colour[low])
        expect_exit(saver, 0, f"{args}: {key.decode()} during the drawing")
        check(not reached, f"{args}: the drawing went on after {key.decode()}: row {low[1]} "
              "reached the output")
        expect_exit(typist, 0, "wtype")


def idle_chain(s):
    """Started by swayidle (saver at 2 s idle, a 'touch FILE' standing for the lock at 5 s),
    the saver keeps the session's idle chain going: FILE appears while the saver still shows
    its picture."""
    need_tools("swayidle")
    sway = s.start_sway()
    marker = os.path.join(s.work, "locked")
    with contextlib.suppress(FileNotFoundError):
        os.remove(marker)
    command = f"{s.args.saver} --wayland /s"
    daemon = s.start(["swayidle", "timeout", "2", command, "timeout", "5", f"touch {marker}"])
    s.wait_for_picture(s.reference(sway.width, sway.height), what="the saver swayidle started")
    view = full_screen_view(s)
    check(not view["inhibit_idle"], "the saver inhibits idling")
    s.stack.callback(kill_pid, view["pid"])
    wait_until(lambda: os.path.exists(marker), 20, "the idle daemon's next timeout")
    check(daemon.poll() is None, f"swayidle ended: {stderr_of(daemon)}")
    check(process_alive(view["pid"]) and len(sway.views()) == 1,
          "the saver was gone when the next timeout fired")
    s.wait_for_picture(s.reference(sway.width, sway.height), what="the saver after the timeout")
    sway.key("a")
    wait_until(lambda: not process_alive(view["pid"]), EXIT_WAIT, "the saver's end after a key")


def lock_screen(s):
    """A lock screen taking the keyboard ends the saver, on every output, with 0: swaylock
    started while the saver on two outputs has the keyboard (wtype's, which waits before it
    types)."""
    need_tools("swaylock")
    sway = s.start_sway()
    add_output(sway, "800x600", 1024)
    typist = s.start(["wtype", "-s", "8000", "a"])
    saver = s.saver("/s")
    shows_on(s, ["1024x768+0+0", "800x600+1024+0"])
    # The virtual keyboard's focus reaches the saver in a round trip.
    time.sleep(1.5)
    expect_running(saver, "the saver with a keyboard")
    s.start(["swaylock", "--color", "203040"])
    expect_exit(saver, 0, "the lock screen taking the keyboard")
    check(typist.poll() is None, "wtype typed before the saver had ended")
    check(not sway.views(), "a saver window is left under the lock screen")


def process_alive(pid):
    """Whether a process that is not our child runs: neither gone nor a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rpartition(")")[2].split()[0] != "Z"
    except OSError:
        return False


def kill_pid(pid):
    with contextlib.suppress(ProcessLookupError):
        os.kill(pid, signal.SIGKILL)


def compositor_death(s):
    """Killing the compositor ends the saver promptly with one line and status 1."""
    sway = s.start_sway()
    saver = s.saver("/s")
    s.wait_for_picture(s.reference(sway.width, sway.height))
    os.killpg(sway.proc.pid, signal.SIGKILL)
    sway.proc.wait(10)
    expect_exit(saver, 1, "the saver after the compositor's death")
    expect_one_line(saver, "the compositor killed", "the Wayland compositor closed")


# ---- several outputs ----------------------------------------------------------------------


def add_output(sway, size, x, configured=False):
    """A new output of the given size, placed right of the others (by the compositor's
    configuration, or here); its name."""
    before = {o["name"] for o in outputs(sway)}
    sway.swaymsg("create_output")
    name = wait_until(lambda: [o["name"] for o in outputs(sway) if o["name"] not in before], 20,
                      "the new output")[0]
    width, height = size.split("x")
    if not configured:
        sway.swaymsg("output", name, "mode", size, "position", str(x), "0")
    wait_until(lambda: [o for o in outputs(sway) if o["name"] == name and
                        (o["rect"]["width"], o["rect"]["height"]) == (int(width), int(height))],
               20, f"{name} at {size}")
    return name


def outputs(sway):
    result = sway.run(["swaymsg", "-t", "get_outputs", "-r"])
    check(result.returncode == 0, f"swaymsg get_outputs: {result.stderr.strip()}")
    return [o for o in json.loads(result.stdout) if o.get("active")]


def shows_on(s, geometries):
    """Waits until each WxH+X+Y of the screen shows the Julia set at that size, and for one
    saver window per output."""
    for geometry in geometries:
        width, height = (int(v) for v in geometry.split("+")[0].split("x"))
        s.wait_for_picture(s.reference(width, height), geometry, f"the Julia set on {geometry}")
    wait_until(lambda: sorted(v["geometry"] for v in s.sway.views()) == sorted(geometries), 20,
               f"one saver window on each of {geometries}")


def outputs_show(s):
    """/s on two outputs of different sizes: each shows the Julia set at its own size, pixel
    for pixel; a second /s ends at once with 0; a key on one ends both with 0."""
    sway = s.start_sway()
    add_output(sway, "800x600", 1024)
    both = ["1024x768+0+0", "800x600+1024+0"]
    saver = s.saver("/s")
    shows_on(s, both)
    second = s.saver("/s")
    expect_exit(second, 0, "a second /s")
    check(len(sway.views()) == 2, "the second /s made a window")
    sway.key("a")
    expect_exit(saver, 0, "a key on one output")
    check(not sway.views(), "a saver window is left after the key")
    check(stderr_of(saver) == "", f"the saver said {stderr_of(saver)!r}")


def output_added_to_one(s):
    """Started on one output, the saver gives an output added later its show; a key then ends
    both with 0."""
    sway = s.start_sway()
    saver = s.saver("/s")
    shows_on(s, ["1024x768+0+0"])
    add_output(sway, "800x600", 1024)
    shows_on(s, ["1024x768+0+0", "800x600+1024+0"])
    sway.key("a")
    expect_exit(saver, 0, "a key")
    check(not sway.views(), "a saver window is left after the key")


def outputs_hotplug(s):
    """An output added while the saver runs gets its show at its size; one removed takes only
    its own show with it; SIGTERM then ends all, and the saver by the signal. The outputs are
    windows of an outer sway (floating there, so that each keeps its size), which closes them."""
    outer = s.start_sway("2048x1024", ["for_window [app_id=wlroots] floating enable"])
    # The nested sway sets a new output's size from its configuration alone.
    sway = s.sway = Sway(s.stack, s.user, "640x480", ["output WL-2 mode 800x600 position 640 0",
                                                      "output WL-3 mode 500x400 position 1440 0"],
                         outer=outer)
    add_output(sway, "800x600", 640, configured=True)
    saver = s.saver("/s")
    shows_on(s, ["640x480+0+0", "800x600+640+0"])
    add_output(sway, "500x400", 1440, configured=True)
    shows_on(s, ["640x480+0+0", "800x600+640+0", "500x400+1440+0"])
    outer.swaymsg("[title=\"wlroots - WL-2\"]", "kill")
    wait_until(lambda: len(sway.views()) == 2 and len(output_geometries(sway)) == 2, 20,
               "the removed output's show ending")
    expect_running(saver, "an output removed")
    shows_on(s, output_geometries(sway))
    saver.send_signal(signal.SIGTERM)
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM to the saver on two outputs")
    check(not sway.views(), "a saver window is left after SIGTERM")


def output_geometries(sway):
    return sorted(f"{o['rect']['width']}x{o['rect']['height']}+{o['rect']['x']}+{o['rect']['y']}"
                  for o in outputs(sway))


def outputs_child_dies(s):
    """A drawing process killed ends the others, and the saver with one line and 1."""
    sway = s.start_sway()
    add_output(sway, "800x600", 1024)
    saver = s.saver("/s")
    shows_on(s, ["1024x768+0+0", "800x600+1024+0"])
    victim = [v for v in sway.views() if v["geometry"] == "800x600+1024+0"][0]["pid"]
    check(victim != saver.pid, "the saver draws on the output itself")
    os.kill(victim, signal.SIGKILL)
    expect_exit(saver, 1, "a drawing process killed")
    expect_one_line(saver, "a drawing process killed", "the show on output")
    check(not sway.views(), "a saver window is left")


def outputs_compositor_death(s):
    """The compositor killed under a saver on two outputs: every process sees it, and the saver
    tells it once, in one line, and ends with 1."""
    sway = s.start_sway()
    add_output(sway, "800x600", 1024)
    saver = s.saver("/s")
    shows_on(s, ["1024x768+0+0", "800x600+1024+0"])
    os.killpg(sway.proc.pid, signal.SIGKILL)
    sway.proc.wait(10)
    expect_exit(saver, 1, "the saver on two outputs after the compositor's death")
    expect_one_line(saver, "the compositor killed", "the Wayland compositor closed")


def focused_show(sway):
    """The WxH+X+Y of the saver window that has the seat's focus; None when another has it."""
    focused = [v for v in sway.views() if v["focused"]]
    return focused[0]["geometry"] if focused else None


def move_focus(s, saver, output, geometry):
    """swaymsg focus output: the seat's focus goes to the show on that output, and the saver
    goes on."""
    s.sway.swaymsg("focus", "output", output)

    def there():
        check(saver.poll() is None, f"the focus moved to the show on {output}: the saver ended "
              f"(exit code {saver.returncode})")
        return focused_show(s.sway) == geometry

    wait_until(there, 20, f"the focus on the show at {geometry}")
    expect_running(saver, f"the focus moved to the show on {output}")


def outputs_focus(s):
    """The keyboard focus moving from the show on one output to the show on another (swaymsg
    focus output, there and back) ends nothing: the saver goes on on both; a lock screen then
    taking the keyboard ends it with 0. The keyboard is wtype's, which waits before it types."""
    need_tools("swaylock")
    sway = s.start_sway()
    second = add_output(sway, "800x600", 1024)
    typist = s.start(["wtype", "-s", "60000", "a"])
    saver = s.saver("/s")
    shows_on(s, ["1024x768+0+0", "800x600+1024+0"])
    # The virtual keyboard's focus reaches the saver in a round trip.
    time.sleep(1.5)
    check(focused_show(sway) == "1024x768+0+0", f"the focus is on {focused_show(sway)}")
    move_focus(s, saver, second, "800x600+1024+0")
    move_focus(s, saver, OUTPUT, "1024x768+0+0")
    move_focus(s, saver, second, "800x600+1024+0")
    shows_on(s, ["1024x768+0+0", "800x600+1024+0"])
    s.start(["swaylock", "--color", "203040"])
    expect_exit(saver, 0, "the lock screen taking the keyboard")
    check(typist.poll() is None, "wtype typed before the saver had ended")
    check(not sway.views(), "a saver window is left under the lock screen")


def outputs_focus_added(s):
    """An output added while the saver has the keyboard gets its show and ends nothing; the
    focus going to that show ends nothing either, and a lock screen taking the keyboard from it
    ends the saver with 0."""
    need_tools("swaylock")
    sway = s.start_sway()
    typist = s.start(["wtype", "-s", "60000", "a"])
    saver = s.saver("/s")
    shows_on(s, ["1024x768+0+0"])
    time.sleep(1.5)
    added = add_output(sway, "800x600", 1024)
    expect_running(saver, "an output added while the saver had the keyboard")
    shows_on(s, ["1024x768+0+0", "800x600+1024+0"])
    move_focus(s, saver, added, "800x600+1024+0")
    s.start(["swaylock", "--color", "203040"])
    expect_exit(saver, 0, "the lock screen taking the keyboard")
    check(typist.poll() is None, "wtype typed before the saver had ended")
    check(not sway.views(), "a saver window is left under the lock screen")


# ---- window mode --------------------------------------------------------------------------


def window_mode(s):
    """--window: a toplevel "Lumissa" that does not inhibit idling shows the show at the size
    the compositor gives it, or at its own where the compositor leaves it the choice; input
    does not end it, a new size starts the show again at that size; q, Q, Escape, Ctrl+C and
    the close request end it with 0, SIGTERM by the signal."""
    # The pointer's image, which the window leaves to the compositor, is hidden when it rests.
    s.start_sway("1280x800", ["seat * hide_cursor 100"])
    # Tiled, the window takes the whole output.
    saver = s.saver("--window")
    view = wait_until(lambda: s.sway.views(), 20, "the window")[0]
    check(view["name"] == "Lumissa" and not view["fullscreen_mode"] and not view["inhibit_idle"],
          f"the window: {view}")
    check(view["geometry"] == "1280x800+0+0", f"the tiled window at {view['geometry']}")
    s.wait_for_picture(s.reference(1280, 800), what="the Julia set in the tiled window")
    pointer = s.pointer()
    for command in ("move 0 0", "move 40 30", "click", "wheel"):
        pointer.send(command)
    # A plain c is input too: only Ctrl+C ends the window.
    s.sway.key("ac")
    expect_running(saver, "input in the window")
    s.sway.key("q")
    expect_exit(saver, 0, "q in the window")
    # Floating, it has the size of -geometry; the compositor's new size restarts the show.
    saver = s.saver("--window", "-geometry", "500x400")
    view = wait_until(lambda: s.sway.views(), 20, "the window")[0]
    check(view["geometry"].startswith("1280x800"), f"tiled again: {view['geometry']}")
    s.sway.swaymsg("[app_id=lumissa]", "floating", "enable")
    s.sway.swaymsg("[app_id=lumissa]", "resize", "set", "500", "400")
    view = wait_until(lambda: [v for v in s.sway.views() if v["geometry"].startswith("500x400")],
                      20, "the window at 500x400")[0]
    s.wait_for_picture(s.reference(500, 400), view["geometry"], "the Julia set at 500x400")
    # A new size that keeps one side starts the show again too.
    for width, height in ((360, 400), (500, 400), (500, 300)):
        size = f"{width}x{height}"
        s.sway.swaymsg("[app_id=lumissa]", "resize", "set", str(width), str(height))
        view = wait_until(lambda: [v for v in s.sway.views() if v["geometry"].startswith(size)],
                          20, f"the window at {size}")[0]
        s.wait_for_picture(s.reference(width, height), view["geometry"],
                           f"the Julia set after a resize to {size}")
    s.sway.swaymsg("[app_id=lumissa]", "resize", "set", "360", "250")
    view = wait_until(lambda: [v for v in s.sway.views() if v["geometry"].startswith("360x250")],
                      20, "the window at 360x250")[0]
    s.wait_for_picture(s.reference(360, 250), view["geometry"], "the Julia set after a resize")
    s.sway.swaymsg("[app_id=lumissa]", "kill")
    expect_exit(saver, 0, "the compositor's close request")
    for keys in (["Q"], ["-k", "Escape"], ["-M", "ctrl", "c", "-m", "ctrl"]):
        saver = s.saver("--window")
        wait_until(lambda: s.sway.views(), 20, "the window")
        s.sway.key(*keys)
        expect_exit(saver, 0, f"{keys} in the window")
    saver = s.saver("--window")
    s.wait_for_picture(s.reference(1280, 800), what="the Julia set in the window")
    saver.send_signal(signal.SIGTERM)
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM in window mode")


def window_default_size(s):
    """Where the compositor leaves the size to the saver, the window is 1024x768, or the size
    of -geometry."""
    s.start_sway("1280x800", ["for_window [app_id=lumissa] floating enable"])
    for args, size in ([[], (1024, 768)], [["-geometry", "640x480+5+5"], (640, 480)]):
        saver = s.saver("--window", *args)
        view = wait_until(lambda: s.sway.views(), 20, "the window")[0]
        check(view["geometry"].startswith(f"{size[0]}x{size[1]}+"),
              f"{args}: the floating window at {view['geometry']}")
        s.wait_for_picture(s.reference(*size), view["geometry"], f"{args}: the Julia set")
        s.sway.key("q")
        expect_exit(saver, 0, f"{args}: q")


def window_decorations(s):
    """--window asks the compositor to draw its title bar and frame: floating, where sway
    does what the window asks, it has sway's title bar above the show; the about box asks for
    none, as it draws its own."""
    s.start_sway("1280x800", ["default_border normal", "default_floating_border normal",
                              "for_window [app_id=lumissa] floating enable"])
    saver = s.saver("--window", "-geometry", "500x350")

    # Sway settles the floating window's border after the window is mapped.
    def decorated():
        views = s.sway.views()
        return views and views[0]["border"] == "normal" and views[0]["deco_rect"]["height"] > 0 \
            and views[0]
    view = wait_until(decorated, 20, "the window with sway's title bar")
    check(view["geometry"].startswith("500x350+"), f"the window at {view['geometry']}")
    s.wait_for_picture(s.reference(500, 350), view["geometry"], "the Julia set under a title bar")
    rect, bar = view["rect"], view["deco_rect"]
    title = pixel_of(s.screenshot(), rect["x"] + rect["width"] // 2, rect["y"] - bar["height"] // 2)
    check(title not in ("000000", pixel_of(s.screenshot(), 5, 5)),
          f"no title bar drawn above the window: {title}")
    s.sway.key("q")
    expect_exit(saver, 0, "q in the decorated window")
    about = s.saver("/c")
    wait_until(lambda: [v for v in s.sway.views() if v["border"] == "csd"], 20,
               "the about box, drawing its own decoration")
    s.sway.key("-k", "Return")
    expect_exit(about, 1, "Enter in the about box")


# ---- the choice of back end and the refusals -------------------------------------------


def backend_choice(s):
    """WAYLAND_DISPLAY, or wayland-0 in XDG_RUNTIME_DIR, with no DISPLAY: Wayland. With both,
    X11 unless --wayland; --x11 forces X11. Modes that need X11 (the preview, embedding) are
    refused on Wayland with one line and -1, and so is a run with no display at all."""
    sway = s.start_sway()
    ref = s.reference(sway.width, sway.height)
    os.symlink(sway.socket, os.path.join(sway.dir, "wayland-0"))
    no_x = "/nonexistent/x-display:9"
    for what, args, env in [
            ("WAYLAND_DISPLAY", ["/s"], {}),
            ("wayland-0", ["/s"], {"WAYLAND_DISPLAY": None}),
            ("--wayland over DISPLAY", ["--wayland", "/s"], {"DISPLAY": no_x})]:
        saver = s.saver(*args, env=sway.env(env))
        s.wait_for_picture(ref, what=f"{what}: the Julia set")
        sway.key("a")
        expect_exit(saver, 0, f"{what}: a key")
    refusals = [
        (["/s"], {"DISPLAY": no_x}, "cannot open the X display"),
        (["--x11", "/s"], {}, "no X display"),
        (["/s"], {"WAYLAND_DISPLAY": None, "XDG_RUNTIME_DIR": s.work}, "no display"),
        (["/p", "5"], {}, "the preview"),
        (["/l", "5"], {}, "the preview"),
        (["--root"], {}, "--root and --window-id"),
        (["--window-id", "0x5"], {}, "--root and --window-id"),
        (["--wayland", "--x11", "/s"], {}, "--wayland and --x11"),
        (["/s"], {"WAYLAND_DISPLAY": "wayland-99"}, "cannot connect to the Wayland"),
    ]
    for args, env, line in refusals:
        saver = s.saver(*args, env=sway.env(env))
        expect_exit(saver, 255, f"{args} {env}")
        expect_one_line(saver, f"{args} {env}", line)
        if line == "no display":
            check("(DISPLAY)" in stderr_of(saver) and "WAYLAND_DISPLAY" in stderr_of(saver),
                  "the line without a display names both")
    check(not sway.views(), "a refused run left a window")


CASES = {
    "fullscreen-show": fullscreen_show,
    "fullscreen-pointer": fullscreen_pointer,
    "fullscreen-focus": fullscreen_focus,
    "fullscreen-single": fullscreen_single,
    "claim-odd-states": claim_odd_states,
    "fullscreen-signals": fullscreen_signals,
    "builds-up": builds_up,
    "key-during-drawing": key_during_drawing,
    "compositor-death": compositor_death,
    "idle-chain": idle_chain,
    "lock-screen": lock_screen,
    "outputs-show": outputs_show,
    "outputs-hotplug": outputs_hotplug,
    "output-added-to-one": output_added_to_one,
    "outputs-child-dies": outputs_child_dies,
    "outputs-compositor-death": outputs_compositor_death,
    "outputs-focus": outputs_focus,
    "outputs-focus-added": outputs_focus_added,
    "window": window_mode,
    "window-default-size": window_default_size,
    "window-decorations": window_decorations,
    "backend-choice": backend_choice,
}


def run_driver(cases, *tools):
    """A driver's main: the case its command line names, in a fresh work folder, under a sway
    of its own."""
    args = case_arguments(cases, "--saver", "--render", "--pointer", "--work")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    os.chmod(args.work, 0o755)

    def case():
        need_tools("sway", "swaymsg", "grim", "wtype", *tools)
        with contextlib.ExitStack() as stack:
            cases[args.case](Case(args, stack))

    return run_case(case)


def main():
    return run_driver(CASES, "compare", "convert")


if __name__ == "__main__":
    sys.exit(main())
