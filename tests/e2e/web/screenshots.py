#!/usr/bin/env python3
"""The web page of the show in headless Chromium, beside lumissa-render: for every drawing tick
N of one show cycle, index.html?size=1024x768&ticks=N is loaded, its viewport captured at
device scale 1 and compared pixel for pixel with the frame that lumissa-render writes after
tick N. One browser serves every load, in a few pages that draw at once; the site is served
on a free port of 127.0.0.1.

    screenshots.py BUILD_WEB_DIR LUMISSA_RENDER

Prints one line per case, "ok - ..." or "FAIL - ...", and exits 1 on any failure. The browser
is the CHROMIUM setting, else chromium on the PATH."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from devtools import Page  # noqa: E402
from harness import Failure, check  # noqa: E402
from png import PngError, read_rgb  # noqa: E402
import web_driver  # noqa: E402
from web_driver import Results  # noqa: E402

WIDTH, HEIGHT = 1024, 768
RENDER_WAIT = 120  # seconds lumissa-render may take for the cycle
LOAD_WAIT = 60  # seconds a page may take to draw its ticks
# Pages of the browser that draw at once, each in a window of its own: a tab behind another
# gives no screenshot.
TABS = max(1, min(8, (os.cpu_count() or 2) // 2))


def drawing_ticks(timeline):
    """(tick, frame number, call) of every tick that drew: the frames are numbered in order."""
    ticks = []
    with open(timeline) as f:
        for tick, line in enumerate(f, 1):
            fields = line.rstrip("\n").split("\t")
            check(len(fields) == 4, f"timeline line {tick}: {line!r}")
            if fields[2] != "-":
                ticks.append((tick, len(ticks) + 1, fields[2]))
    return ticks


def render_cycle(render, work):
    frames, timeline = os.path.join(work, "frames"), os.path.join(work, "timeline")
    cmd = [render, "--show", "--size", f"{WIDTH}x{HEIGHT}", "--frames", frames,
           "--timeline", timeline]
    run = subprocess.run(cmd, capture_output=True, text=True, timeout=RENDER_WAIT)
    check(run.returncode == 0, f"lumissa-render --show: exit code {run.returncode}: {run.stderr}")
    ticks = drawing_ticks(timeline)
    count = len(os.listdir(frames))
    check(ticks and count == len(ticks),
          f"{count} frames for {len(ticks)} drawing ticks in the timeline")
    return frames, ticks


class Stuck(Failure):
    """A page that never finished: the ticks after it are not tried, as each would wait too."""


def page_state(page, url):
    """Polls the page at URL until it reports done; an error or no answer in time fails."""
    # Until the new document has its root element, the state is that of no page yet.
    expression = ("(root => root ? [root.dataset.lumissaState || '', root.dataset.lumissaError"
                  " || ''] : ['loading', ''])(location.href === %r && document.documentElement)"
                  ) % url
    deadline = time.monotonic() + LOAD_WAIT
    while True:
        state, error = page.evaluate(expression)
        if state == "done":
            return
        check(state != "error", f"the page reports an error: {error}")
        if time.monotonic() >= deadline:
            raise Stuck(f"the page is not done within {LOAD_WAIT} s (state {state!r})")
        time.sleep(0.02)


def first_difference(got, want, width):
    """The number of differing pixels and a description of the first one."""
    count, first = 0, None
    for i in range(0, min(len(got), len(want)), 3):
        if got[i:i + 3] != want[i:i + 3]:
            count += 1
            if first is None:
                first = (f"first at ({i // 3 % width}, {i // 3 // width}): page "
                         f"#{got[i:i + 3].hex()}, lumissa-render #{want[i:i + 3].hex()}")
    return count, first


def compare(shot, frame_file):
    """Nothing when the screenshot's pixels are the frame's; else what differs."""
    width, height, got = read_rgb(shot)
    if (width, height) != (WIDTH, HEIGHT):
        return f"the screenshot is {width}x{height}, expected {WIDTH}x{HEIGHT}"
    with open(frame_file, "rb") as f:
        fw, fh, want = read_rgb(f.read())
    if (fw, fh) != (WIDTH, HEIGHT):
        return f"the frame is {fw}x{fh}"
    if got == want:
        return None
    count, first = first_difference(got, want, WIDTH)
    return f"{count} of {WIDTH * HEIGHT} pixels differ, {first}"


def reader_agrees(results, what, data, work):
    """The PNG reader gives ImageMagick's pixels for the file: both sides of every comparison
    are read by it, so a reader that lost the picture would make any two pictures equal."""
    path = os.path.join(work, "check.png")
    with open(path, "wb") as f:
        f.write(data)
    magick = subprocess.run(["convert", path, "-alpha", "off", "rgb:-"], capture_output=True,
                            timeout=60)
    if magick.returncode != 0:
        results.fail(what, f"convert: {magick.stderr.decode(errors='replace')}")
    elif read_rgb(data)[2] != magick.stdout:
        results.fail(what, "the PNG reader and ImageMagick's convert read different pixels")
    else:
        results.ok(what)


def run(site, render, chromium, work, results):
    frames, ticks = render_cycle(render, work)
    def use(browser, base):
        pages = [Page(browser, WIDTH, HEIGHT) for _ in range(TABS)]
        compare_ticks(pages, base, frames, ticks, work, results)

    web_driver.with_browser(chromium, site, work, results, use)


def compare_ticks(pages, base, frames, ticks, work, results):
    """The ticks in turns of one per page: the pages draw at once, then are compared in order."""
    for start in range(0, len(ticks), len(pages)):
        turn = list(zip(pages, range(start, len(ticks))))
        urls = [f"{base}index.html?size={WIDTH}x{HEIGHT}&ticks={ticks[n][0]}" for _, n in turn]
        for (page, _), url in zip(turn, urls):
            page.navigate(url)
        for (page, n), url in zip(turn, urls):
            tick, frame, call = ticks[n]
            what = f"tick {tick} ({call}) is pixel-identical to lumissa-render's frame {frame:04d}"
            try:
                page_state(page, url)
            except Stuck as e:
                results.fail(what, f"{e}; the {len(ticks) - n - 1} ticks after it are not compared")
                return
            except Failure as e:
                results.fail(what, str(e))
                continue
            frame_file = os.path.join(frames, f"{frame:04d}.png")
            why = compare_tick(page, frame_file, n == len(ticks) // 2, work, results)
            if why:
                results.fail(what, why)
            else:
                results.ok(what)


def compare_tick(page, frame_file, check_the_reader, work, results):
    """Nothing when the page's screenshot is the frame; else what differs."""
    shot = page.screenshot()
    if check_the_reader:
        check_reader(page, shot, frame_file, work, results)
    try:
        return compare(shot, frame_file)
    except PngError as e:
        return f"unreadable PNG: {e}"


def check_reader(page, shot, frame_file, work, results):
    """The PNG reader on the kinds of file the test reads, and on a screenshot of the other
    encoding, whose rows take all five filters: at the middle of the cycle, whose picture
    gives the Paeth filter ties to break."""
    reader_agrees(results, "the PNG reader reads Chromium's screenshot", shot, work)
    reader_agrees(results, "the PNG reader reads Chromium's screenshot packed small",
                  page.screenshot(fast=False), work)
    with open(frame_file, "rb") as f:
        reader_agrees(results, "the PNG reader reads lumissa-render's frame", f.read(), work)


if __name__ == "__main__":
    web_driver.main("screenshots.py", run, Results())
