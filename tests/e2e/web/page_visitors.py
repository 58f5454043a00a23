#!/usr/bin/env python3
"""The web page of the show in headless Chromium as visitors meet it away from a desktop on a
good link: a touch screen with the prefixed full-screen API or with none, reduced motion asked
for, the tab hidden, a second visit offline (and the page installable), a new version deployed
over an installed one, and the site in a folder of its host. Each part has a page of its own;
the site is served on free ports of 127.0.0.1.

    page_visitors.py BUILD_WEB_DIR LUMISSA_RENDER

Prints one line per case, "ok - ..." or "FAIL - ...", and exits 1 on any failure. The browser
is the CHROMIUM setting, else chromium on the PATH."""

import hashlib
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import SETTLE, Failure, check  # noqa: E402
import page_modes  # noqa: E402
from page_modes import Cases, attempt, julia, open_show, poll, shows  # noqa: E402
from page_probes import (LOAD_WAIT, NO_SIMD, SIZE, cached_files, canvas_shows,  # noqa: E402
                         errors, evaluate_async, full_screen, new_page, past_second_tick,
                         poll_full_screen, resources, step_calls, tap, watch_workers)
from site_server import SiteServer  # noqa: E402
import web_driver  # noqa: E402

NEXT_CACHE = "lumissa-next-version"  # the cache of the version a test deploys
NO_FULL_SCREEN = {
    "without requestFullscreen": "delete Element.prototype.requestFullscreen;",
    "without either full-screen API": "delete Element.prototype.requestFullscreen;"
                                      " delete Element.prototype.webkitRequestFullscreen;",
}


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


def run(site, render, chromium, work, results):
    want = julia(render, work, *SIZE)
    web_driver.with_browser(
        chromium, site, work, results,
        lambda browser, base: run_pages(browser, base, site, work, want, results))


def run_pages(browser, base, site, work, want, results):
    attempt(results, "a touch screen", test_touch, browser, base)
    attempt(results, "reduced motion", test_reduced_motion, browser, base, want)
    attempt(results, "a hidden page", test_hidden, browser, base, want)
    attempt(results, "offline", test_offline, browser, site, want)
    attempt(results, "an update", test_update, browser, site, work, want)
    attempt(results, "a folder of the host", test_subfolder, browser, site, work, want)


if __name__ == "__main__":
    web_driver.main("page_visitors.py", run, Cases())
