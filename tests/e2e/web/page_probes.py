"""What the web page's visitor tests share: pages with their console watched, the canvas's own
pixels, the page's message of failure, the worker's steps, taps, the service worker's cache."""

import hashlib
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from devtools import Page  # noqa: E402
from harness import Failure, check  # noqa: E402
from page_modes import page_error, poll  # noqa: E402

SIZE = (1024, 768)
LOAD_WAIT = 30  # seconds a page may take to load, to fail, or to draw its first picture
# The show's second tick, the first after the Julia set, comes at 10.1 s: a page that must not
# draw is watched past it.
SECOND_TICK_S = 10.1

# WebAssembly.validate as a browser without SIMD answers it: false for any module that holds
# the SIMD instructions' prefix byte.
NO_SIMD = """(() => {
  const validate = WebAssembly.validate;
  WebAssembly.validate = function (bytes) {
    const view = ArrayBuffer.isView(bytes)
      ? new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength) : new Uint8Array(bytes);
    return !view.includes(0xfd) && validate.call(this, bytes);
  };
})();"""


def evaluate_async(page, expression):
    result = page.send("Runtime.evaluate", expression=expression, returnByValue=True,
                       awaitPromise=True)
    check("exceptionDetails" not in result,
          f"{expression[:60]}...: {result.get('exceptionDetails')}")
    return result["result"].get("value")


def canvas_digest(page):
    """The SHA-256 of the canvas's RGB bytes, row after row, and its size."""
    return evaluate_async(page, """(async () => {
        const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
        const rgb = new Uint8Array(rgba.length / 4 * 3);
        for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
          rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
        }
        const hash = new Uint8Array(await crypto.subtle.digest("SHA-256", rgb));
        return [Array.from(hash, (b) => b.toString(16).padStart(2, "0")).join(""),
                canvas.width, canvas.height];
    })()""")


def canvas_shows(page, want, seconds=LOAD_WAIT):
    """Nothing when the canvas's own pixels come to be want's; else what they are."""
    digest = hashlib.sha256(want.rgb).hexdigest()
    size = [want.width, want.height]

    def probe():
        error = page_error(page)
        check(error is None, error)
        got, width, height = canvas_digest(page)
        return got == digest and [width, height] == size, f"a {width}x{height} canvas"
    try:
        poll(probe, seconds, f"the canvas does not show the Julia set at {want.width}x"
                             f"{want.height}")
    except Failure as e:
        return str(e)
    return None


def message(page):
    """The text of the page's message of failure while it can be seen, else None."""
    return page.evaluate("""(() => {
        const box = document.getElementById("message");
        if (!box || box.hidden || box.getBoundingClientRect().width === 0) return null;
        return box.textContent;
    })()""")


def says(page, url, words):
    """Nothing when the page at url reports an error and shows a message with all of the
    words; else what it does."""
    page.navigate(url)
    state = ("location.href === %r && document.documentElement ?"
             " document.documentElement.dataset.lumissaState || '' : ''") % url
    try:
        poll(lambda: ((s := page.evaluate(state)) == "error", f"state {s!r}"), LOAD_WAIT,
             "the page reports no error")
    except Failure as e:
        return str(e)
    text = message(page)
    if text is None:
        return "no message can be seen"
    missing = [w for w in words if w not in text]
    return f"the message {text!r} lacks {missing}" if missing else None


def resources(page):
    return page.evaluate("performance.getEntriesByType('resource').map((e) => e.name)")


def errors(page):
    """What the page's console reported as errors or uncaught exceptions."""
    found = [e["exceptionDetails"].get("exception", {}).get("description",
                                                            e["exceptionDetails"]["text"])
             for e in page.events("Runtime.exceptionThrown")]
    found += [" ".join(str(a.get("value", a.get("description", ""))) for a in e["args"])
              for e in page.events("Runtime.consoleAPICalled") if e["type"] == "error"]
    found += [e["entry"]["text"] for e in page.events("Log.entryAdded")
              if e["entry"]["level"] == "error"]
    return found


def new_page(browser, width=SIZE[0], height=SIZE[1]):
    page = Page(browser, width, height)
    page.send("Page.enable")
    page.send("Runtime.enable")
    page.send("Log.enable")
    return page


def tap(page, x, y):
    page.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def full_screen(page):
    return page.evaluate("document.fullscreenElement !== null")


def poll_full_screen(page):
    try:
        poll(lambda: (full_screen(page), "not in full screen"), LOAD_WAIT, "no full screen")
        return True
    except Failure:
        return False


def step_calls(page):
    """The calls of the worker's function step, which runs the show's ticks, since the last
    look (the first look starts counting), from V8's coverage counts in the worker's own
    session."""
    workers = [e for e in page.events("Target.attachedToTarget")
               if e["targetInfo"]["type"] == "worker"]
    check(workers, "no worker attached")
    session = workers[-1]["sessionId"]
    send = page.browser.send
    if session not in page.counting:
        send("Profiler.enable", session=session)
        send("Profiler.startPreciseCoverage", session=session, callCount=True, detailed=False)
        page.counting.add(session)
    scripts = send("Profiler.takePreciseCoverage", session=session)["result"]
    return sum(f["ranges"][0]["count"] for script in scripts for f in script["functions"]
               if f["functionName"] == "step")


def past_second_tick(page):
    """Waits until a second has gone by since the show's second tick was due."""
    while page.evaluate("performance.now()") < SECOND_TICK_S * 1000 + 1000:
        time.sleep(0.1)


def watch_workers(page):
    page.counting = set()
    page.send("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=False,
              flatten=True)


def cached_files(page):
    """The names of the files in the page's caches."""
    return evaluate_async(page, """(async () => {
        const names = [];
        for (const key of await caches.keys()) {
          const cache = await caches.open(key);
          for (const request of await cache.keys()) names.push(request.url.split("/").pop());
        }
        return names;
    })()""")
