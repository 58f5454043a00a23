#!/usr/bin/env python3
"""The about box end to end: `lumissa /c`, `/c:ID` and no arguments under Xvfb, driven with
xdotool. Each case starts its own X server on a free display, bounds every wait, and kills
by process ID everything it started. Exit 77 means a needed tool is not installed."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import Failure, case_arguments, check  # noqa: E402

WAIT = 10.0  # seconds: the bound of every wait for something to happen
CAPTION = "Лумисса"


def run(args, env, timeout=WAIT):
    """Runs a short command; its standard output, or a Failure naming it."""
    try:
        done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{args[0]} did not finish within {timeout} s")
    check(done.returncode == 0, f"{' '.join(args)} failed: {done.stderr.strip()}")
    return done.stdout


def poll(what, probe, timeout=WAIT):
    """Calls probe until it gives a true value, at most `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


class XServer:
    """An Xvfb server on a display it chooses itself, and the processes of one case."""

    def __init__(self, depth=24):
        self.procs = []
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"800x600x{depth}", "-nolisten",
             "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.procs.append(self.xvfb)
        try:
            number = self._display_number(read_end)
        except Failure:
            self.close()
            raise
        finally:
            os.close(read_end)
        self.env = dict(os.environ, DISPLAY=":" + number)

    def _display_number(self, read_end):
        number = b""
        deadline = time.monotonic() + WAIT
        os.set_blocking(read_end, False)
        while not number.endswith(b"\n"):
            check(time.monotonic() < deadline, "Xvfb did not report its display")
            check(self.xvfb.poll() is None, "Xvfb exited")
            try:
                number += os.read(read_end, 16)
            except BlockingIOError:
                time.sleep(0.05)
        return number.decode().strip()

    def start(self, args, **kw):
        proc = subprocess.Popen(args, env=self.env, **kw)
        self.procs.append(proc)
        return proc

    def close(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.kill()
            try:
                proc.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                pass


def box_window(server, proc):
    """The ID of the process's visible top-level window, once it is there."""
    def probe():
        check(proc.poll() is None, f"lumissa exited with {proc.returncode} before showing the box")
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                               env=server.env, capture_output=True, text=True, timeout=WAIT)
        ids = found.stdout.split()
        return ids[0] if ids else None
    return poll("the about box to appear", probe)


def exit_code(proc):
    try:
        return proc.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("the box did not close")


def still_open(proc, what):
    """The box must survive: it is given a bounded while to close and must not take it."""
    try:
        code = proc.wait(timeout=1.0)
        raise Failure(f"{what} closed the box (exit code {code})")
    except subprocess.TimeoutExpired:
        pass


def key(server, wid, name):
    run(["xdotool", "windowfocus", "--sync", wid], server.env)
    run(["xdotool", "key", name], server.env)


def geometry(server, wid):
    out = run(["xdotool", "getwindowgeometry", "--shell", wid], server.env)
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def ok_centre(server, wid):
    """The OK button's centre (68, 76, 50 x 14 dialog units) from the box's client size,
    which is 186 x 105 dialog units."""
    width, height = geometry(server, wid)
    bx, by = round(width * 4 / 186), round(height * 8 / 105)
    def px(units, base, div):
        return (units * base + div // 2) // div
    return px(68, bx, 4) + px(50, bx, 4) // 2, px(76, by, 8) + px(14, by, 8) // 2


def read_png_rgb(path):
    """Width, height and RGB bytes of an 8-bit RGB, non-interlaced PNG."""
    data = open(path, "rb").read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            check(body[8:10] == b"\x08\x02" and body[12] == 0, "not an 8-bit RGB PNG")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, out, prev = zlib.decompress(idat), width * 3, bytearray(), bytearray(width * 3)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        out += line
        prev = line
    return width, height, bytes(out)


def prop(server, wid, name):
    env = dict(server.env, LC_ALL="C.UTF-8")
    return run(["xprop", "-id", wid, name], env)


def check_window_hints(server, wid, owner=None):
    """Titled in UTF-8, one fixed size, no close button or window menu, a close request
    handled by the program, transient for its owner if it has one."""
    check(CAPTION in prop(server, wid, "_NET_WM_NAME"), "the title is not " + CAPTION)
    width, height = geometry(server, wid)
    hints = prop(server, wid, "WM_NORMAL_HINTS")
    for kind in ("minimum", "maximum"):
        check(f"program specified {kind} size: {width} by {height}" in hints,
              f"the window is resizable: {hints}")
    motif = prop(server, wid, "_MOTIF_WM_HINTS").split("=")[1].split(",")
    functions, decorations = int(motif[1], 0), int(motif[2], 0)
    check(not functions & 0x20 and not decorations & 0x10, "a close button or window menu")
    check("WM_DELETE_WINDOW" in prop(server, wid, "WM_PROTOCOLS"), "no WM_DELETE_WINDOW")
    transient = prop(server, wid, "WM_TRANSIENT_FOR")
    if owner is None:
        check("not found" in transient, "an unowned box is transient: " + transient)
    else:
        check(int(transient.split("#")[1], 0) == int(owner), "not transient for its owner")


def quantised(rgb, bits):
    """The RGB bytes as a visual with that many bits per channel (red, green, blue) shows
    them: the high bits of each 8-bit value."""
    return bytes(v >> (8 - bits[i % 3]) for i, v in enumerate(rgb))


def case_screenshot(bits=(8, 8, 8)):
    """`lumissa /c` shows the box as `lumissa-render --about` draws it, in the colours of the
    screen's visual; Enter closes it."""
    def run_case(server, tools, tmp):
        reference = os.path.join(tmp, "about.png")
        run([tools.render, "--about", reference], server.env)
        rw, rh, rgb = read_png_rgb(reference)
        width, height = rw - 6, rh - 25  # the client area inside the frame and caption bar
        client = b"".join(rgb[((22 + y) * rw + 3) * 3:((22 + y) * rw + 3 + width) * 3]
                          for y in range(height))
        proc = server.start([tools.lumissa, "/c"])
        wid = box_window(server, proc)
        check(geometry(server, wid) == (width, height), "the client size differs from the render")
        check_window_hints(server, wid)
        shot = os.path.join(tmp, "shot.rgb")
        def same():
            run(["import", "-window", wid, "-depth", "8", "rgb:" + shot], server.env)
            return quantised(open(shot, "rb").read(), bits) == quantised(client, bits)
        poll("the screen to show the box as rendered", same)
        key(server, wid, "Return")
        check(exit_code(proc) == 1, "Enter did not end the box with 1")
    return run_case


def case_key(name):
    def run_case(server, tools, tmp):
        proc = server.start([tools.lumissa, "/c"])
        wid = box_window(server, proc)
        key(server, wid, name)
        code = exit_code(proc)
        check(code == 1, f"{name}: exit code {code}, not 1")
    return run_case


def case_stays_open(server, tools, tmp):
    """Esc and a window manager's close request are IDCANCEL: the box stays; OK still works."""
    proc = server.start([tools.lumissa, "/c"])
    wid = box_window(server, proc)
    key(server, wid, "Escape")
    still_open(proc, "Esc")
    run([tools.xclient, "close", wid], server.env)
    still_open(proc, "WM_DELETE_WINDOW")
    key(server, wid, "Return")
    check(exit_code(proc) == 1, "the box did not end with 1 after staying open")


def case_click(server, tools, tmp):
    proc = server.start([tools.lumissa, "/c"])
    wid = box_window(server, proc)
    x, y = ok_centre(server, wid)
    run(["xdotool", "mousemove", "--window", wid, str(x), str(y), "click", "1"], server.env)
    check(exit_code(proc) == 1, "a click on OK did not end the box with 1")


def case_owned(server, tools, tmp):
    """`lumissa /c:ID` is owned by window ID: transient for it."""
    owner = server.start([tools.xclient, "owner"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          text=True)
    owner_id = owner.stdout.readline().strip()
    check(owner_id.isdigit(), "the owner window did not start")
    proc = server.start([tools.lumissa, "/c:" + owner_id])
    wid = box_window(server, proc)
    check_window_hints(server, wid, owner=owner_id)
    key(server, wid, "Return")
    check(exit_code(proc) == 1, "Enter did not end the owned box with 1")


def case_no_arguments(server, tools, tmp):
    proc = server.start([tools.lumissa])
    wid = box_window(server, proc)
    check_window_hints(server, wid)
    key(server, wid, "space")
    check(exit_code(proc) == 1, "Space did not end the box with 1")


def case_no_font(server, tools, tmp):
    """With no font at all the box still opens, saying so once on standard error."""
    conf = os.path.join(tmp, "fonts.conf")
    with open(conf, "w") as f:
        f.write('<?xml version="1.0"?>\n<fontconfig></fontconfig>\n')
    err = os.path.join(tmp, "err")
    with open(err, "w") as errors:
        server.env["FONTCONFIG_FILE"] = conf
        proc = server.start([tools.lumissa, "/c"], stderr=errors)
        del server.env["FONTCONFIG_FILE"]
        wid = box_window(server, proc)
        key(server, wid, "Return")
        check(exit_code(proc) == 1, "Enter did not end the box with 1")
    lines = open(err).read().splitlines()
    check(len(lines) == 1 and "font" in lines[0], f"standard error: {lines}")


CASES = {
    "screenshot": case_screenshot(),
    "screenshot-depth-16": case_screenshot((5, 6, 5)),
    "enter": case_key("Return"),
    "space": case_key("space"),
    "stays-open": case_stays_open,
    "click": case_click,
    "owned": case_owned,
    "no-arguments": case_no_arguments,
    "no-font": case_no_font,
}


def main():
    tools = case_arguments(CASES, "--lumissa", "--render", "--xclient")
    missing = [t for t in ("Xvfb", "xdotool", "xprop", "import") if not shutil.which(t)]
    if missing:
        # CI installs everything: there a missing tool is a failure, not a skip.
        if os.environ.get("CI") == "true":
            print("not installed: " + ", ".join(missing))
            return 1
        print("skipped: not installed: " + ", ".join(missing))
        return 77
    server = None
    try:
        server = XServer(16 if tools.case.endswith("-depth-16") else 24)
        with tempfile.TemporaryDirectory() as tmp:
            CASES[tools.case](server, tools, tmp)
    except Failure as e:
        print(f"FAILED {tools.case}: {e}")
        return 1
    finally:
        if server:
            server.close()
    print(f"passed {tools.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
