#!/usr/bin/env python3
"""How soon the web page shows its first rows on a slow link (150 ms round trip, 1.6 Mbit/s):
the site served on 127.0.0.1 to headless Chromium, with no cache and no service worker, a fresh
browser for each run, the link made slow in two ways: by DevTools' network emulation, which
slows the page's own requests but not those a worker makes (importScripts, fetch); and by the
server, which holds every response for the round trip and sends all of them over one link of
that speed. Prints, per run and as medians, the milliseconds from the start of the navigation
to the first rows put on the canvas and to the first rows with a lit pixel (the Julia set's).

    bench/web-first-rows.py SITE_DIR [RUNS]

The browser is the CHROMIUM setting, else chromium on the PATH. A measurement, not a test."""

import functools
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "e2e", "web"))
from devtools import Browser, Page  # noqa: E402
import site_server  # noqa: E402

LATENCY_MS = 150
BYTES_PER_S = 1.6e6 / 8
WAIT_S = 60
CHUNK = 4096  # bytes the slow link sends at a time
LINKS = {"devtools": "DevTools' network emulation of the page's requests",
         "server": "a server that delays every response and shares one link among them"}

# Notes the times of the first putImageData and of the first one with a lit pixel.
PROBE = """(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.lumissaTimes = {};
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const now = performance.now();
    const times = window.lumissaTimes;
    if (times.first === undefined) times.first = now;
    if (times.lit === undefined) {
      const d = image.data;
      for (let i = 0; i < d.length; i += 4) {
        if (d[i] | d[i + 1] | d[i + 2]) { times.lit = now; break; }
      }
    }
    return put.call(this, image, ...rest);
  };
})();"""


class SlowLink:
    """One link for every response of the server: each waits LATENCY_MS, then its bytes go
    out in turn with the others' at BYTES_PER_S."""

    def __init__(self):
        self.lock = threading.Lock()
        self.free_at = 0.0

    def send(self, write, data):
        for start in range(0, len(data), CHUNK):
            piece = data[start:start + CHUNK]
            with self.lock:
                self.free_at = max(self.free_at, time.monotonic()) + len(piece) / BYTES_PER_S
                due = self.free_at
            time.sleep(max(0.0, due - time.monotonic()))
            try:
                write(piece)
            except (BrokenPipeError, ConnectionResetError):
                return  # the browser of a finished run


class SlowHandler(site_server.Handler):
    link = None

    def send_head(self):
        time.sleep(LATENCY_MS / 1000)
        return super().send_head()

    def copyfile(self, source, outputfile):
        self.link.send(outputfile.write, source.read())


def slow_server(root):
    """The site served over the slow link."""
    server = site_server.SiteServer(root)
    SlowHandler.link = SlowLink()
    server.server.RequestHandlerClass = functools.partial(SlowHandler, directory=root)
    return server


def measure(chromium, url, emulate):
    with open(os.devnull, "w") as log:
        browser = Browser(chromium, log)
        try:
            page = Page(browser, 1024, 768)
            page.send("Page.enable")
            page.send("Network.enable")
            page.send("Network.setCacheDisabled", cacheDisabled=True)
            page.send("Network.setBypassServiceWorker", bypass=True)
            if emulate:
                page.send("Network.emulateNetworkConditions", offline=False,
                          latency=LATENCY_MS, downloadThroughput=BYTES_PER_S,
                          uploadThroughput=BYTES_PER_S)
            page.send("Page.addScriptToEvaluateOnNewDocument", source=PROBE)
            page.navigate(url)
            deadline = time.monotonic() + WAIT_S
            while time.monotonic() < deadline:
                times = page.evaluate("location.href === %r && window.lumissaTimes" % url)
                if times and "lit" in times:
                    return times["first"], times["lit"]
                time.sleep(0.02)
            raise SystemExit(f"no lit rows within {WAIT_S} s")
        finally:
            browser.close()


def run(chromium, site, link, runs):
    firsts, lits = [], []
    server = slow_server(site) if link == "server" else site_server.SiteServer(site)
    with server:
        for n in range(runs):
            first, lit = measure(chromium, server.url + "index.html", link == "devtools")
            firsts.append(first)
            lits.append(lit)
            print(f"{link} run {n + 1}: first rows {first:.0f} ms, first lit rows {lit:.0f} ms")
    print(f"{LINKS[link]}, median of {runs}: first rows {statistics.median(firsts):.0f} ms, "
          f"first lit rows {statistics.median(lits):.0f} ms")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: web-first-rows.py SITE_DIR [RUNS]")
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    chromium = shutil.which(os.environ.get("CHROMIUM", "chromium"))
    if not chromium:
        sys.exit("no browser: set CHROMIUM or put chromium on the PATH")
    os.environ["TMPDIR"] = tempfile.mkdtemp(prefix="lumissa-first-rows-")
    print(f"{LATENCY_MS} ms round trip, {BYTES_PER_S * 8 / 1e6:g} Mbit/s")
    try:
        for link in LINKS:
            run(chromium, sys.argv[1], link, runs)
    finally:
        shutil.rmtree(os.environ["TMPDIR"], ignore_errors=True)


if __name__ == "__main__":
    main()
