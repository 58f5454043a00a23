#!/usr/bin/env python3
"""The web page of the show in headless Chromium where something fails or differs: opened from a
file, a file missing or broken on the server, a browser without WebAssembly, workers or
JavaScript (each said on the page in words, with what to do, and nothing uncaught), a browser
without WebAssembly SIMD (the plain module, with the same pixels), and sizes beyond what the
page can draw. Each part has a page of its own; the site is served on free ports of 127.0.0.1.

    page_failures.py BUILD_WEB_DIR LUMISSA_RENDER

Prints one line per case, "ok - ..." or "FAIL - ...", and exits 1 on any failure. The browser
is the CHROMIUM setting, else chromium on the PATH."""

import hashlib
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from page_modes import Cases, attempt, julia, open_show  # noqa: E402
from page_probes import (NO_SIMD, SIZE, canvas_digest, canvas_shows, errors,  # noqa: E402
                         new_page, resources, says)
from png import read_rgb  # noqa: E402
import screenshots  # noqa: E402
from site_server import SiteServer  # noqa: E402
import web_driver  # noqa: E402

DRAW_WAIT = 60  # seconds the largest picture may take to be drawn
# The page's largest canvas, which the test knows on its own: a side and an area.
MAX_SIDE, MAX_AREA = 16384, 1 << 25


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
    attempt(results, "the largest size", test_huge, browser, base, render, work)


if __name__ == "__main__":
    web_driver.main("page_failures.py", run, Cases())
