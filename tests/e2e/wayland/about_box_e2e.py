#!/usr/bin/env python3
"""The about box on a Wayland compositor, end to end: `lumissa /c`, `/c:ID` and no arguments
under a headless sway that each case starts for itself (see wayland_e2e.py), keys from wtype,
the pointer from lumissa-test-pointer. Every wait is bounded. Exit codes: 0 pass, 1 fail, 77
skipped (a tool is missing).

    about_box_e2e.py CASE --saver PATH --render PATH --pointer PATH --work DIR
"""

import contextlib
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wayland_e2e import Case, run_driver  # noqa: E402
from harness import (Failure, check, expect_exit, expect_one_line,  # noqa: E402
                     expect_running, expect_signal_end, wait_until)

CAPTION = "Лумисса"
# Where the client area starts in the whole box, inside its frame and caption bar.
CLIENT_LEFT, CLIENT_TOP = 3, 22


def box_view(s, saver):
    """The about box's window, once it is mapped: its sway node."""
    def probe():
        check(saver.poll() is None, f"lumissa ended with {saver.returncode} before the box")
        views = [v for v in s.sway.views() if v["name"] == CAPTION]
        return views[0] if views else None
    return wait_until(probe, 20, "the about box")


def rendered_box(s):
    """The whole box as lumissa-render --about draws it, and its size."""
    path = os.path.join(s.work, "about.png")
    done = subprocess.run([s.args.render, "--about", path], capture_output=True, text=True,
                          timeout=60)
    check(done.returncode == 0, f"lumissa-render --about: {done.stderr.strip()}")
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                          text=True, timeout=30).stdout.split()
    return path, int(size[0]), int(size[1])


def ok_centre(width, height):
    """The OK button's centre (68, 76, 50 x 14 dialog units) in pixels of the whole box, from
    the client size, which is 186 x 105 dialog units."""
    client_w, client_h = width - 2 * CLIENT_LEFT, height - CLIENT_TOP - CLIENT_LEFT
    bx, by = round(client_w * 4 / 186), round(client_h * 8 / 105)

    def px(units, base, div):
        return (units * base + div // 2) // div
    return (CLIENT_LEFT + px(68, bx, 4) + px(50, bx, 4) // 2,
            CLIENT_TOP + px(76, by, 8) + px(14, by, 8) // 2)


def place(view):
    x, y = view["geometry"].split("+")[1:]
    return int(x), int(y)


def point_at(pointer, x, y):
    """The pointer to (x, y) of the layout: into the top-left corner, then there."""
    pointer.send("move -20000 -20000")
    pointer.send(f"move {x} {y}")


def about_screenshot(s):
    """`lumissa /c`: a floating window "Лумисса" of the box's size that draws its own frame
    and caption bar shows the box pixel for pixel as lumissa-render --about draws it. Escape and
    the compositor's close request leave it open; Enter ends it with 1."""
    s.start_sway()
    reference, width, height = rendered_box(s)
    saver = s.saver("/c")
    # Sway settles a floating window's border after the window is mapped.
    def settled():
        view = box_view(s, saver)
        return view if view["type"] == "floating_con" and view["border"] == "csd" else None
    view = wait_until(settled, 20, "the box floating, drawing its own decoration")
    check(view["geometry"].startswith(f"{width}x{height}+"), f"the box at {view['geometry']}")
    s.wait_for_picture(reference, view["geometry"], "the about box")
    s.sway.key("-k", "Escape")
    expect_running(saver, "Escape")
    s.sway.swaymsg(f"[title={CAPTION}]", "kill")
    expect_running(saver, "the compositor's close request")
    s.wait_for_picture(reference, view["geometry"], "the about box after Escape")
    s.sway.key("-k", "Return")
    expect_exit(saver, 1, "Enter")


def about_keys(s):
    """Space ends the box with no arguments, Enter with /c:ID (Wayland has no windows of other
    programs: the owner is not used), each with 1; Tab keeps the focus on OK, the only tab
    stop."""
    s.start_sway()
    for args, keys in (([], ["-k", "space"]), (["/c:4097"], ["-k", "Tab", "-k", "Return"])):
        saver = s.saver(*args)
        box_view(s, saver)
        s.sway.key(*keys)
        expect_exit(saver, 1, f"{args}: {keys}")


def about_pointer(s):
    """A drag on the caption bar moves the box and leaves it open; a click beside OK does
    nothing; a click on OK ends it with 1."""
    s.start_sway()
    _, width, height = rendered_box(s)
    saver = s.saver("/c")
    view = box_view(s, saver)
    pointer = s.pointer()
    x, y = place(view)

    # The compositor starts the move when the box asks for it, after the press: until then
    # the pointer moves alone. Under load the tree may tell the box's place before the
    # compositor has put it there, so a press that moves nothing is tried again from the
    # place the tree tells then.
    def dragging():
        pointer.send("move 1 0")
        return place(box_view(s, saver)) != (x, y)
    for attempt in range(4):
        point_at(pointer, x + 40, y + 10)
        pointer.send("press")
        with contextlib.suppress(Failure):
            wait_until(dragging, 5, "the box following the pointer on its caption bar")
            break
        pointer.send("release")
        x, y = place(box_view(s, saver))
    else:
        raise Failure("the box following the pointer on its caption bar: not seen in 4 tries")
    x, y = place(box_view(s, saver))
    dragged = (x + 30, y - 20)
    pointer.send("move 30 -20")
    wait_until(lambda: place(box_view(s, saver)) == dragged, 20,
               f"the box dragged by (30, -20) from {(x, y)}")
    # Released, the box stays where it is when the pointer moves on.
    pointer.send("release")
    pointer.send("move 10 10")
    expect_running(saver, "the drag on the caption bar")
    check(place(box_view(s, saver)) == dragged,
          f"the box at {place(box_view(s, saver))} after the release, not {dragged}")
    x, y = dragged
    point_at(pointer, x + 10, y + height - 10)
    pointer.send("click")
    expect_running(saver, "a click beside OK")
    ok_x, ok_y = ok_centre(width, height)
    point_at(pointer, x + ok_x, y + ok_y)
    pointer.send("click")
    expect_exit(saver, 1, "a click on OK")


def about_ends(s):
    """SIGTERM ends the box at once, by the signal; the compositor's death ends it with one
    line and status 1."""
    sway = s.start_sway()
    saver = s.saver("/c")
    box_view(s, saver)
    saver.send_signal(signal.SIGTERM)
    expect_signal_end(saver, signal.SIGTERM, "SIGTERM to the about box")
    saver = s.saver()
    box_view(s, saver)
    os.killpg(sway.proc.pid, signal.SIGKILL)
    sway.proc.wait(10)
    expect_exit(saver, 1, "the about box after the compositor's death")
    expect_one_line(saver, "the compositor killed", "the Wayland compositor closed")


CASES = {
    "about-screenshot": about_screenshot,
    "about-keys": about_keys,
    "about-pointer": about_pointer,
    "about-ends": about_ends,
}


def main():
    return run_driver(CASES, "compare", "identify")


if __name__ == "__main__":
    sys.exit(main())
