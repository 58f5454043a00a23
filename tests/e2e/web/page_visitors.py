#!/usr/bin/env python3
"""The web page of the show in headless Chromium as visitors meet it where something differs
from a desktop browser on a good link: opened from a file, a file missing or broken on the
server, a browser without WebAssembly, workers, JavaScript or WebAssembly SIMD, no element full
screen on a touch screen, reduced motion asked for, the tab hidden, a second visit offline, a
new version deployed, the site in a folder of its host, and sizes beyond what the page can
draw. Each part has a page of its own; the site is served on free ports of 127.0.0.1.

    page_visitors.py BUILD_WEB_DIR LUMISSA_RENDER

Prints one line per case, "ok - ..." or "FAIL - ...", and exits 1 on any failure. The browser
is the CHROMIUM setting, else chromium on the PATH."""

import hashlib
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from devtools import Page  # noqa: E402
from harness import SETTLE, Failure, check  # noqa: E402
import page_modes  # noqa: E402
from page_modes import Cases, attempt, julia, open_show, page_error, poll, shows  # noqa: E402
from png import read_rgb  # noqa: E402
import screenshots  # noqa: E402
from site_server import SiteServer  # noqa: E402
import web_driver  # noqa: E402

SIZE = (1024, 768)
LOAD_WAIT = 30  # seconds a page may take to load, to fail, or to draw its first picture
DRAW_WAIT = 60  # seconds the largest picture may take to be drawn
# The page's largest canvas, which the test knows on its own: a side and an area.
MAX_SIDE, MAX_AREA = 16384, 1 << 25
NEXT_CACHE = "lumissa-next-version"  # the cache of the version a test deploys
# The show's second tick, the first after the Julia set, comes at 10.1 s: a hidden page is
# watched past it.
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
NO_FULL_SCREEN = {
    "without requestFullscreen": "delete Element.prototype.requestFullscreen;",
    "without either full-screen API": "delete Element.prototype.requestFullscreen;"
                                      " delete Element.prototype.webkitRequestFullscreen;",
}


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


def test_failures(results, browser, base, site, work):
    """Opened from a file, served with its modules missing or broken, in a browser without
    WebAssembly or workers, and with JavaScript off: a message that says what to do, and no
    uncaught error."""
    page = new_page(browser)
    cases = [
        ("opened from a file, the page says to serve it with a web server",
         "file://" + os.path.abspath(site) + "/index.html", ["web server", "http.server"]),
    ]
    servers = []
    # The site's modules or workers removed (None) or given other contents.
    for broken, contents, what, words in (
            (".wasm", None, "with its module missing (404), the page says which file and what "
             "to do", ["lumissa-web", ".wasm", "404", "copy"]),
            (".wasm", b"<html>a host's page</html>", "with a module that is no module, the page "
             "says which file and what to do", ["lumissa-web", ".wasm", "cannot be loaded",
                                                "copy"]),
            (".js", None, "with its worker's script missing, the page says which file and what "
             "to do", ["lumissa-web", ".js", "could not run", "copy"])):
        folder = os.path.join(work, f"broken-{len(servers)}")
        shutil.copytree(site, folder)
        for name in os.listdir(folder):
            if name.startswith("lumissa-web") and name.endswith(broken):
                os.remove(os.path.join(folder, name))
                if contents is not None:
                    with open(os.path.join(folder, name), "wb") as f:
                        f.write(contents)
        servers.append(SiteServer(folder).__enter__())
        cases.append((what, servers[-1].url + "index.html", words))
    try:
        for what, url, words in cases:
            results.check(what, says(page, url, words))
    finally:
        for server in servers:
            server.__exit__(None, None, None)
    uncaught = [e for e in errors(page) if "404" not in e and "ERR_FILE" not in e]
    results.check("the failures throw nothing uncaught",
                  f"the console shows {uncaught}" if uncaught else None)
    for missing, words in (("WebAssembly", ["cannot run WebAssembly", "current browser"]),
                           ("Worker", ["cannot run Web Workers", "current browser"])):
        bare = new_page(browser)
        bare.before_scripts(f"delete self.{missing};")
        why = says(bare, base + "index.html", words)
        why = why or (f"the console shows {errors(bare)}" if errors(bare) else None)
        results.check(f"in a browser without {missing}, the page says so and what to do, "
                      "with no error in the console", why)
        bare.navigate("about:blank")
    page.send("Emulation.setScriptExecutionDisabled", value=True)
    page.navigate(base + "index.html")
    text = page.evaluate("document.body.innerText")
    results.check("with JavaScript off, the page says to turn it on",
                  None if "turn JavaScript on" in text else f"it says {text!r}")
    page.navigate("about:blank")


def test_simd(results, browser, base, want):
    """The SIMD module where the browser has SIMD; the plain one, with the same pixels, where
    a stub of WebAssembly.validate says it has not."""
    for what, stub, module in (("with WebAssembly SIMD", None, "lumissa-web."),
                               ("without WebAssembly SIMD", NO_SIMD, "lumissa-web-plain.")):
        page = new_page(browser)
        if stub:
            page.before_scripts(stub)
        open_show(page, base + "index.html")
        why = canvas_shows(page, want)
        wasm = [r.rsplit("/", 1)[-1] for r in resources(page) if r.endswith(".wasm")]
        if not why and (len(wasm) != 1 or not wasm[0].startswith(module)):
            why = f"the page fetched {wasm}, not one {module}*.wasm"
        results.check(f"{what} the page loads {module}*.wasm and draws lumissa-render's "
                      f"Julia set at {SIZE[0]}x{SIZE[1]}, pixel for pixel", why)
        page.navigate("about:blank")


def test_plain_ticks(results, browser, base, render, work):
    """Without SIMD, the figures whose code differs by processor (the escape-time sets and the
    moiré rings), drawn by the plain module in test mode, are lumissa-render's frames."""
    frames, ticks = screenshots.render_cycle(render, work)
    chosen = [t for t in ticks if t[2].split()[0] in ("DrawMandelbrotSet", "DrawMoireRings")]
    page = new_page(browser)
    page.before_scripts(NO_SIMD)
    why = None if chosen else "the cycle has no such tick"
    for tick, frame, call in chosen:
        url = f"{base}index.html?size={SIZE[0]}x{SIZE[1]}&ticks={tick}"
        page.navigate(url)
        screenshots.page_state(page, url)
        with open(os.path.join(frames, f"{frame:04d}.png"), "rb") as f:
            want = hashlib.sha256(read_rgb(f.read())[2]).hexdigest()
        if canvas_digest(page)[0] != want:
            why = f"tick {tick} ({call}) differs from frame {frame:04d}"
            break
    wasm = [r.rsplit("/", 1)[-1] for r in resources(page) if r.endswith(".wasm")]
    if not why and not (len(wasm) == 1 and wasm[0].startswith("lumissa-web-plain.")):
        why = f"the page fetched {wasm}"
    results.check(f"without WebAssembly SIMD, the {len(chosen)} ticks of the Mandelbrot set and "
                  "the moiré rings are lumissa-render's frames, pixel for pixel", why)
    page.navigate("about:blank")


def tap(page, x, y):
    page.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def full_screen(page):
    return page.evaluate("document.fullscreenElement !== null")


def test_touch(results, browser, base):
    """On a touch screen, where only the prefixed API exists, the notice says to tap for full
    screen and a tap enters it; where neither exists, the notice speaks of no full screen and
    a tap does nothing; no error either way."""
    for what, script in NO_FULL_SCREEN.items():
        page = new_page(browser)
        page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        page.before_scripts(script)
        open_show(page, base + "index.html")
        notice = page.evaluate("document.getElementById('notice').textContent")
        prefixed = "either" not in what
        why = None
        if ("tap for full screen" in notice) != prefixed or (not prefixed and "full" in notice):
            why = f"the notice says {notice!r}"
        tap(page, 200, 200)
        if not why and prefixed:
            why = None if poll_full_screen(page) else "the tap did not enter full screen"
        time.sleep(SETTLE)
        if not why and not prefixed and full_screen(page):
            why = "the page is in full screen"
        why = why or (f"the console shows {errors(page)}" if errors(page) else None)
        results.check(f"{what}, a tap {'enters full screen' if prefixed else 'does nothing'}, "
                      "with no error in the console, and the notice says so", why)
        page.navigate("about:blank")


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


def test_reduced_motion(results, browser, base, want):
    """With reduced motion: the first picture stands past the time of the show's second tick,
    with a line that warns of the show, and a click starts it."""
    page = new_page(browser)
    watch_workers(page)
    page.send("Emulation.setEmulatedMedia",
              features=[{"name": "prefers-reduced-motion", "value": "reduce"}])
    open_show(page, base + "index.html")
    why = canvas_shows(page, want)
    line = page.evaluate("(e => !e || e.hidden ? null : e.textContent)(document.getElementById"
                         "('still'))")
    if not why and (not line or "flashing" not in line or "fast-changing" not in line):
        why = f"the line says {line!r}"
    step_calls(page)
    past_second_tick(page)
    steps = step_calls(page)
    if not why and steps:
        why = f"the show goes on: {steps} steps past the time of its second tick"
    results.check("with reduced motion, the first picture stands still with a line that warns "
                  "of flashing, fast-changing pictures", why)
    page_modes.act(page, ("click", 300, 300))
    time.sleep(SETTLE)
    started = page.evaluate("document.getElementById('still')?.hidden")
    why = None if started else "the line is still there"
    why = why or (None if step_calls(page) else "the worker ran no step")
    why = why or ("the click went full screen" if full_screen(page) else None)
    results.check("with reduced motion, a click starts the show", why)
    page.navigate("about:blank")


def test_hidden(results, browser, base, want):
    """Hidden past the show's second tick, the page runs no step; shown again, the show starts
    from the beginning."""
    page = new_page(browser)
    watch_workers(page)
    open_show(page, base + "index.html")
    why = canvas_shows(page, want)
    check(why is None, f"before it is hidden: {why}")
    other = browser.send("Target.createTarget", url="about:blank", newWindow=False)["targetId"]
    poll(lambda: (page.evaluate("document.visibilityState") == "hidden", "visible"), LOAD_WAIT,
         "the page is not hidden behind a new tab")
    step_calls(page)
    past_second_tick(page)
    steps = step_calls(page)
    results.check("a hidden page runs no step of the show, past the time of its second tick",
                  f"{steps} steps while hidden" if steps else None)
    browser.send("Target.closeTarget", targetId=other)
    poll(lambda: (page.evaluate("document.visibilityState") == "visible", "hidden"), LOAD_WAIT,
         "the page is not shown again")
    results.check("shown again, the show starts from the beginning: the Julia set",
                  canvas_shows(page, want))
    page.navigate("about:blank")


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


def test_offline(results, browser, site, want):
    """The page can be installed, and a second visit with the server gone draws the show, from
    the service worker's cache, which holds the module the browser loads and not the other."""
    for simd, stub, module in ((True, None, "lumissa-web."),
                               (False, NO_SIMD, "lumissa-web-plain.")):
        page = new_page(browser)
        if stub:
            page.before_scripts(stub)
        with SiteServer(site) as server:
            url = server.url + "index.html"
            open_show(page, url)
            why = canvas_shows(page, want)
            check(why is None, f"on the first visit: {why}")
            poll(lambda: (page.evaluate("navigator.serviceWorker.controller !== null"),
                          "no service worker controls the page"), LOAD_WAIT,
                 "no service worker takes the page")
            if simd:
                installable(results, page)
            kept = [n for n in cached_files(page) if n.startswith("lumissa-web")]
        page.navigate(url)
        what = "with" if simd else "without"
        why = shows(page, want)
        if not why and (len(kept) != 2 or any(not n.startswith(module) for n in kept)):
            why = f"the cache holds {kept}, not {module}js and {module}wasm alone"
        results.check(f"{what} SIMD, a second visit with the server gone draws the show "
                      "(lumissa-render's Julia set, pixel for pixel) from a cache that holds "
                      "that browser's module alone", why)
        page.navigate("about:blank")


def installable(results, page):
    problems = page.send("Page.getInstallabilityErrors")["installabilityErrors"]
    manifest = page.send("Page.getAppManifest")
    problems += manifest["errors"] if manifest.get("url") else ["no manifest"]
    results.check("the page can be installed as an app: its manifest and service worker "
                  "leave the browser nothing to object to",
                  f"the browser says {problems}" if problems else None)


def cache_names(page):
    return evaluate_async(page, "caches.keys()")


def deploy_new_version(site, folder):
    """folder made a copy of the site as a new version would be: the page's script changed
    (and so renamed after its new hash), the service worker's cache named anew."""
    shutil.rmtree(folder)
    shutil.copytree(site, folder)
    old = next(n for n in os.listdir(folder) if n.startswith("page.") and n.endswith(".js"))
    with open(os.path.join(folder, old)) as f:
        script = f.read() + "\n// the next version\n"
    new = "page." + hashlib.sha256(script.encode()).hexdigest()[:12] + ".js"
    os.remove(os.path.join(folder, old))
    with open(os.path.join(folder, new), "w") as f:
        f.write(script)
    for name in ("index.html", "sw.js"):
        with open(os.path.join(folder, name)) as f:
            text = f.read().replace(old, new)
        if name == "sw.js":
            start = text.index('const CACHE = "') + len('const CACHE = "')
            text = text[:start] + NEXT_CACHE + text[text.index('"', start):]
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    return new


def test_update(results, browser, site, work, want):
    """A new version deployed where an installed one was: the next visit draws with its files,
    its service worker takes over and deletes the older cache, and offline it is the new
    version that opens."""
    folder = os.path.join(work, "deployed")
    shutil.copytree(site, folder)
    page = new_page(browser)
    with SiteServer(folder) as server:
        url = server.url + "index.html"
        open_show(page, url)
        poll(lambda: (page.evaluate("navigator.serviceWorker.controller !== null"),
                      "no service worker"), LOAD_WAIT, "no service worker takes the page")
        first = cache_names(page)
        script = deploy_new_version(site, folder)
        open_show(page, url)
        why = canvas_shows(page, want)
        loaded = [r.rsplit("/", 1)[-1] for r in resources(page) if "/page." in r]
        if not why and loaded != [script]:
            why = f"the page loaded {loaded}, not {script}"
        try:
            poll(lambda: ((c := cache_names(page)) == [NEXT_CACHE], f"the caches are {c}"),
                 LOAD_WAIT, "the new version's cache does not replace the old one")
        except Failure as e:
            why = why or str(e)
    results.check(f"a new version deployed over an installed one ({first}) is drawn at the "
                  "next visit, and its cache alone is left", why)
    page.navigate(url)
    why = shows(page, want)
    loaded = [r.rsplit("/", 1)[-1] for r in resources(page) if "/page." in r]
    results.check("offline after the update, the new version opens and draws the show",
                  why or (None if loaded == [script] else f"the page loaded {loaded}"))
    page.navigate("about:blank")


def test_subfolder(results, browser, site, work, want):
    """The site in a folder of its host, opened by the folder's address."""
    host = os.path.join(work, "host")
    os.makedirs(os.path.join(host, "screen"))
    os.symlink(os.path.abspath(site), os.path.join(host, "screen", "lumissa"))
    page = new_page(browser)
    with SiteServer(host) as server:
        open_show(page, server.url + "screen/lumissa/")
        results.check("in a folder of its host the page draws lumissa-render's Julia set, "
                      "pixel for pixel", canvas_shows(page, want))
        page.navigate("about:blank")


def fitted(width, height):
    scale = min(1, MAX_SIDE / width, MAX_SIDE / height, (MAX_AREA / (width * height)) ** 0.5)
    return (width, height) if scale == 1 else (int(width * scale), int(height * scale))


def test_huge(results, browser, base, render, work):
    """A test-mode size beyond the page's largest is refused in words; a viewport beyond it
    gets the largest picture in its proportions."""
    page = new_page(browser)
    results.check("?size=99999x99999 is refused with a sentence on the page",
                  says(page, base + "index.html?size=99999x99999&ticks=1",
                       ["99999x99999", "more than this page can draw", str(MAX_SIDE)]))
    pictures = {}
    for css, scale in (((16384, 16384), 1), ((4000, 4000), 8)):
        size = fitted(css[0] * scale, css[1] * scale)
        if size not in pictures:
            pictures[size] = julia(render, work, *size)
        page.send("Emulation.setDeviceMetricsOverride", width=css[0], height=css[1],
                  deviceScaleFactor=scale, mobile=False)
        open_show(page, base + "index.html")
        results.check(f"a viewport of {css[0]}x{css[1]} at scale {scale} draws the Julia set at "
                      f"{size[0]}x{size[1]}, pixel for pixel",
                      canvas_shows(page, pictures[size], DRAW_WAIT))
        page.navigate("about:blank")


def run(site, render, chromium, work, results):
    want = julia(render, work, *SIZE)
    web_driver.with_browser(
        chromium, site, work, results,
        lambda browser, base: run_pages(browser, base, site, render, work, want, results))


def run_pages(browser, base, site, render, work, want, results):
    attempt(results, "the failures", test_failures, browser, base, site, work)
    attempt(results, "SIMD", test_simd, browser, base, want)
    attempt(results, "the plain module", test_plain_ticks, browser, base, render, work)
    attempt(results, "a touch screen", test_touch, browser, base)
    attempt(results, "reduced motion", test_reduced_motion, browser, base, want)
    attempt(results, "a hidden page", test_hidden, browser, base, want)
    attempt(results, "offline", test_offline, browser, site, want)
    attempt(results, "an update", test_update, browser, site, work, want)
    attempt(results, "a folder of the host", test_subfolder, browser, site, work, want)
    attempt(results, "the largest size", test_huge, browser, base, render, work)


if __name__ == "__main__":
    web_driver.main("page_visitors.py", run, Cases())
