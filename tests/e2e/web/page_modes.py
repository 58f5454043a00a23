#!/usr/bin/env python3
"""The web page of the show in its normal mode (no query string) in headless Chromium, beside
lumissa-render: the canvas in device pixels at device scales 1 and 2, the first picture of the
show (the Julia set) as it builds up and once complete, the notice, full screen and the saver's
closing rule there, and the show started again at a new size after a resize. Each part has a
page of its own, in a window of its own; the site is served on a free port of 127.0.0.1.

    page_modes.py BUILD_WEB_DIR LUMISSA_RENDER

Prints one line per case, "ok - ..." or "FAIL - ...", and exits 1 on any failure. The browser
is the CHROMIUM setting, else chromium on the PATH."""

import base64
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from devtools import Page  # noqa: E402
from harness import SETTLE, Failure, check  # noqa: E402
from png import PngError, read_rgb  # noqa: E402
from screenshots import first_difference  # noqa: E402
import web_driver  # noqa: E402
from web_driver import Results  # noqa: E402

RENDER_WAIT = 60  # seconds lumissa-render may take for a picture
LOAD_WAIT = 30  # seconds a page may take to load, or to draw the first picture at BUILD_UP
SIZE_WAIT = 10  # seconds the canvas may take to come to a new size
# Seconds the first picture may take to be seen; it stays for 10, then the next figure comes.
PICTURE_WAIT = 10
FULL_SCREEN_WAIT = 10  # seconds full screen may take to begin or end
NOTICE_WAIT = 20  # seconds the notice may take to go: it shows for 6 and fades for 1
# The build-up is watched in a large window, whose picture takes long enough to draw for
# several screenshots to see it half done; they take a strip at the right, clear of the notice.
BUILD_UP = (3840, 2160)
STRIP = 256

# The closing rule in full screen, step by step: what is done, and whether the page is in full
# screen after it. Pointer positions are in the page's pixels, at device scale 1; the motion
# counts from the first position seen in full screen, across plus down: 3 across and 2 down
# are 5, though neither alone nor the straight distance (3.6) is more than 4.
FULL_SCREEN_STEPS = [
    ("a click enters full screen", ("click", 100, 100), True),
    ("the first pointer position in full screen stays in full screen", ("move", 100, 100), True),
    ("3 pixels of motion stay in full screen", ("move", 103, 100), True),
    ("4 pixels of motion, 3 across and 1 down, stay in full screen", ("move", 103, 101), True),
    ("5 pixels of motion, 3 across and 2 down, leave full screen", ("move", 103, 102), False),
    # The rule starts afresh when full screen ends: motion that comes before the page has
    # seen the new full screen begin counts from its own first position, not from the
    # earlier run's (100, 100).
    ("a key enters full screen again, and pointer motion at once after it stays there",
     ("key-move", 300, 300), True),
    ("a key in full screen leaves it", ("key",), False),
    ("a key enters full screen again", ("key",), True),
    ("a key in full screen leaves it", ("key",), False),
    ("a click enters full screen again", ("click", 200, 150), True),
    ("a click in full screen leaves it", ("click", 200, 150), False),
]


class Cases(Results):
    def check(self, what, why):
        """A case that failed for why, or passed without one."""
        if why:
            self.fail(what, why)
        else:
            self.ok(what)


class Picture:
    """RGB pixels, row after row."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def rows(self, top, bottom):
        return self.rgb[top * self.width * 3:bottom * self.width * 3]

    def crop(self, box):
        x0, y0, x1, y1 = box
        return b"".join(self.rgb[(y * self.width + x0) * 3:(y * self.width + x1) * 3]
                        for y in range(y0, y1))

    def without(self, box):
        """The pixels with those in box made black."""
        x0, y0, x1, y1 = box
        out = bytearray(self.rgb)
        for y in range(y0, y1):
            out[(y * self.width + x0) * 3:(y * self.width + x1) * 3] = bytes((x1 - x0) * 3)
        return bytes(out)


def julia(render, work, width, height):
    """lumissa-render's Julia set at the given size."""
    path = os.path.join(work, f"julia-{width}x{height}.png")
    cmd = [render, "--figure", "julia", "--size", f"{width}x{height}", "--output", path]
    run = subprocess.run(cmd, capture_output=True, text=True, timeout=RENDER_WAIT)
    check(run.returncode == 0, f"lumissa-render --figure julia: exit code {run.returncode}: "
                               f"{run.stderr}")
    with open(path, "rb") as f:
        picture = Picture(*read_rgb(f.read()))
    check((picture.width, picture.height) == (width, height),
          f"lumissa-render drew {picture.width}x{picture.height}, not {width}x{height}")
    return picture


def poll(probe, seconds, what):
    """Calls probe until it gives (True, ...); after seconds, fails with what it said last."""
    deadline = time.monotonic() + seconds
    while True:
        done, said = probe()
        if done:
            return said
        check(time.monotonic() < deadline, f"{what} within {seconds} s: {said}")
        time.sleep(0.02)


def page_error(page):
    """The page's own report of a failure, or None."""
    # Between two documents there is no root element.
    root = page.evaluate("[document.documentElement?.dataset.lumissaState || '',"
                         " document.documentElement?.dataset.lumissaError || '']")
    return f"the page reports an error: {root[1]}" if root[0] == "error" else None


def open_show(page, url):
    """Loads the page in its normal mode and waits until its script runs."""
    page.navigate(url)
    state = ("location.href === %r && document.documentElement"
             " ? document.documentElement.dataset.lumissaState || '' : 'loading'") % url
    poll(lambda: ((s := page.evaluate(state)) in ("running", "error"), f"state {s!r}"),
         LOAD_WAIT, "the page does not run")
    check(page_error(page) is None, page_error(page))


def canvas_size(page, width, height):
    """Nothing when the canvas comes to width x height pixels; else its size."""
    def probe():
        size = page.evaluate("[canvas.width, canvas.height]")
        return size == [width, height], f"the canvas is {size[0]}x{size[1]}"
    try:
        poll(probe, SIZE_WAIT, f"the canvas does not become {width}x{height}")
    except Failure as e:
        return str(e)
    return None


def screenshot(page, clip=None):
    params = {"clip": {**clip, "scale": 1}} if clip else {}
    data = page.send("Page.captureScreenshot", format="png", optimizeForSpeed=True, **params)
    try:
        return Picture(*read_rgb(base64.b64decode(data["data"])))
    except PngError as e:
        raise Failure(f"unreadable screenshot: {e}") from None


def notice_box(page):
    """The notice's box in device pixels, rounded outwards, while it can be seen; else None."""
    box = page.evaluate("""(() => {
        const notice = document.getElementById("notice");
        if (notice.hidden || getComputedStyle(notice).opacity === "0") return null;
        const r = notice.getBoundingClientRect(), d = devicePixelRatio;
        return [Math.floor(r.left * d), Math.floor(r.top * d), Math.ceil(r.right * d),
                Math.ceil(r.bottom * d)];
    })()""")
    return tuple(box) if box else None


def canvas_pixels(page, box):
    """The RGB pixels of the canvas in box."""
    x0, y0, x1, y1 = box
    rgba = page.evaluate(f"Array.from(context.getImageData({x0}, {y0}, {x1 - x0}, {y1 - y0})"
                         ".data)")
    del rgba[3::4]
    return bytes(rgba)


def difference(page, want, detail):
    """Nothing when the page shows want; else what differs, with the count of pixels and the
    first one if detail. Where the notice covers the canvas, the canvas's own pixels count."""
    box = notice_box(page)
    shot = screenshot(page)
    if (shot.width, shot.height) != (want.width, want.height):
        return f"the screenshot is {shot.width}x{shot.height}"
    got, expected = (shot.without(box), want.without(box)) if box else (shot.rgb, want.rgb)
    if got != expected:
        if not detail:
            return "the pixels differ"
        count, first = first_difference(got, expected, want.width)
        return f"{count} of {want.width * want.height} pixels differ, {first}"
    if box and canvas_pixels(page, box) != want.crop(box):
        return f"the canvas's pixels under the notice {box} differ"
    return None


def shows(page, want):
    """Nothing when the page comes to show want; else the page's error or the last
    difference."""
    deadline = time.monotonic() + PICTURE_WAIT
    while time.monotonic() < deadline:
        error = page_error(page)
        if error:
            return error
        if difference(page, want, detail=False) is None:
            return None
        time.sleep(0.02)
    why = difference(page, want, detail=True) or "seen then"
    return f"not seen within {PICTURE_WAIT} s: {why}"


def load(results, page, url, scale, css):
    """The page in its normal mode at CSS size css and device scale scale; results, which it
    does not use, as every part of the test takes them."""
    page.send("Emulation.setDeviceMetricsOverride", width=css[0], height=css[1],
              deviceScaleFactor=scale, mobile=False)
    open_show(page, url)


def test_device_pixels(results, page, scale, css, want):
    """The canvas is want's size and shows it."""
    size = f"{want.width}x{want.height}"
    results.check(f"at device scale {scale} the first picture is lumissa-render's Julia set at "
                  f"{size}, pixel for pixel", shows(page, want))
    results.check(f"at {css[0]}x{css[1]} and device scale {scale} the canvas is {size} pixels",
                  canvas_size(page, want.width, want.height))


def build_up_stage(shot, want):
    """How far the screenshot shows want drawn: "drawn" when it is want; "part" when its top
    rows are want's, at least one of them not black, and the rows below black but for the one
    being drawn; else None."""
    done = 0
    while done < shot.height and shot.rows(done, done + 1) == want.rows(done, done + 1):
        done += 1
    if done == shot.height:
        return "drawn"
    if any(shot.rows(0, done)) and not any(shot.rows(done + 1, shot.height)):
        return "part"
    return None


def test_build_up(results, page, url, want):
    """Screenshots taken one after another from the page's start see the first picture part
    drawn, then whole: a strip at the right of each, beside want's."""
    width, height = BUILD_UP
    page.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
              deviceScaleFactor=1, mobile=False)
    open_show(page, url)
    clip = {"x": width - STRIP, "y": 0, "width": STRIP, "height": height}
    strip = Picture(STRIP, height, want.crop((width - STRIP, 0, width, height)))
    parts = 0

    def probe():
        nonlocal parts
        check(page_error(page) is None, page_error(page))
        stage = build_up_stage(screenshot(page, clip), strip)
        parts += stage == "part"
        return stage == "drawn", f"{parts} screenshots saw it part drawn"
    what = f"at {width}x{height} the Julia set builds up: a screenshot sees its top rows over black"
    try:
        poll(probe, LOAD_WAIT, "it is not drawn whole")
        results.check(what, None if parts else "no screenshot saw it part drawn")
    except Failure as e:
        results.fail(what, str(e))


def test_notice_shows(results, page):
    """The notice near the left and bottom edges of the window, with what the page is and how to
    go full screen."""
    text, width, height = page.evaluate("[document.getElementById('notice').textContent,"
                                        " innerWidth * devicePixelRatio,"
                                        " innerHeight * devicePixelRatio]")
    box = notice_box(page)
    why = None
    if box is None:
        why = "it cannot be seen"
    elif box[0] > width / 8 or box[3] < height * 7 / 8:
        why = f"its box {box} is not in the bottom-left corner of {width}x{height}"
    elif "Lumissa" not in text or "full screen" not in text:
        why = f"it says {text.strip()!r}"
    results.check("a notice in the bottom-left corner says what the page is and how to go "
                  "full screen", why)


def test_notice_goes(results, page):
    what = f"the notice is gone within {NOTICE_WAIT} s"
    try:
        poll(lambda: (notice_box(page) is None, "it is still seen"), NOTICE_WAIT, "it is not gone")
        results.ok(what)
    except Failure as e:
        results.fail(what, str(e))


def test_resize(results, page, want):
    """A new size for the window starts the show again at that size."""
    page.send("Emulation.setDeviceMetricsOverride", width=want.width, height=want.height,
              deviceScaleFactor=1, mobile=False)
    size = f"{want.width}x{want.height}"
    results.check(f"after a resize the show starts again: its first picture is lumissa-render's "
                  f"Julia set at {size}, pixel for pixel", shows(page, want))
    results.check(f"after a resize to {size} the canvas is {size} pixels",
                  canvas_size(page, want.width, want.height))


def key_motion(page, x, y):
    """The pointer moving between (x, y) and (x + 1, y) from right after the key that enters
    full screen until SETTLE seconds after full screen is seen."""
    entered = None
    deadline = time.monotonic() + FULL_SCREEN_WAIT
    moves = 0
    while time.monotonic() < deadline:
        page.send("Input.dispatchMouseEvent", type="mouseMoved", x=x + moves % 2, y=y)
        moves += 1
        if entered is None and full_screen(page):
            entered = time.monotonic()
        if entered is not None and time.monotonic() - entered >= SETTLE:
            return


def act(page, action):
    """A step of FULL_SCREEN_STEPS: a key pressed and let go, the pointer moved, a click, or a
    key with the pointer moving at once after it."""
    kind, *at = action
    if kind in ("key", "key-move"):
        page.send("Input.dispatchKeyEvent", type="keyDown", key="a", code="KeyA", text="a",
                  windowsVirtualKeyCode=65)
        page.send("Input.dispatchKeyEvent", type="keyUp", key="a", code="KeyA",
                  windowsVirtualKeyCode=65)
        if kind == "key-move":
            key_motion(page, *at)
    elif kind == "move":
        page.send("Input.dispatchMouseEvent", type="mouseMoved", x=at[0], y=at[1])
    else:
        for event in ("mousePressed", "mouseReleased"):
            page.send("Input.dispatchMouseEvent", type=event, x=at[0], y=at[1], button="left",
                      clickCount=1)


def full_screen(page):
    return page.evaluate("document.fullscreenElement !== null")


def full_screen_after(page, action, was, want):
    """Nothing when the page is in full screen after the action as want says; else what it
    is. A change is waited for; no change is checked once the page had time to act."""
    act(page, action)
    state = {True: "in full screen", False: "not in full screen"}
    if want == was:
        time.sleep(SETTLE)
        return None if full_screen(page) == want else f"{state[not want]} {SETTLE} s later"
    deadline = time.monotonic() + FULL_SCREEN_WAIT
    while full_screen(page) != want:
        if time.monotonic() >= deadline:
            return f"still {state[was]} {FULL_SCREEN_WAIT} s later"
        time.sleep(0.02)
    return None


def test_full_screen(results, page, url, first):
    """FULL_SCREEN_STEPS in turn; after a step that fails, the others are not tried. The
    worker takes input between the ticks of the show, so the input waits for the first
    picture, drawn in one tick, to be whole."""
    open_show(page, url)
    why = shows(page, first)
    why = why and f"before it, the first picture: {why}"
    was = False
    for n, (what, action, want) in enumerate(FULL_SCREEN_STEPS):
        why = why or full_screen_after(page, action, was, want)
        if why:
            left = len(FULL_SCREEN_STEPS) - n - 1
            results.fail(what, f"{why}; the {left} steps after it are not tried")
            return
        results.ok(what)
        was = want


def attempt(results, what, test, *args):
    """Runs a test; a failure that ends it early is a failing case."""
    try:
        test(results, *args)
    except Failure as e:
        results.fail(what, str(e))


def run(site, render, chromium, work, results):
    sizes = [BUILD_UP, (1024, 768), (1600, 1200), (640, 480)]
    julias = {size: julia(render, work, *size) for size in sizes}
    web_driver.with_browser(
        chromium, site, work, results,
        lambda browser, base: run_pages(browser, base + "index.html", julias, results))


def run_pages(browser, url, julias, results):
    """Each part on a page of its own; the notice and the resize last, on the page that has
    shown its notice for longest."""
    build_up, scale1, scale2, full = (Page(browser, 1024, 768) for _ in range(4))
    attempt(results, "the build-up", test_build_up, build_up, url, julias[BUILD_UP])
    build_up.navigate("about:blank")
    attempt(results, "the page at device scale 1", load, scale1, url, 1, (1024, 768))
    attempt(results, "the notice", test_notice_shows, scale1)
    attempt(results, "device scale 1", test_device_pixels, scale1, 1, (1024, 768),
            julias[(1024, 768)])
    attempt(results, "the page at device scale 2", load, scale2, url, 2, (800, 600))
    attempt(results, "device scale 2", test_device_pixels, scale2, 2, (800, 600),
            julias[(1600, 1200)])
    scale2.navigate("about:blank")
    attempt(results, "full screen", test_full_screen, full, url, julias[(1024, 768)])
    full.navigate("about:blank")
    attempt(results, "the notice", test_notice_goes, scale1)
    attempt(results, "the resize", test_resize, scale1, julias[(640, 480)])


if __name__ == "__main__":
    web_driver.main("page_modes.py", run, Cases())
