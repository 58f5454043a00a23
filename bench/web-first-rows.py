#!/usr/bin/env python3
"""How soon the web page shows its first rows on a slow link: the site served on 127.0.0.1 to
headless Chromium with DevTools' network emulation (150 ms round trip, 1.6 Mbit/s each way, no
cache, no service worker), a fresh browser for each run. Prints, per run and as medians, the
milliseconds from the start of the navigation to the first rows put on the canvas and to the
first rows with a lit pixel (the Julia set's).

    bench/web-first-rows.py SITE_DIR [RUNS]

The browser is the CHROMIUM setting, else chromium on the PATH. A measurement, not a test."""

import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "e2e", "web"))
from devtools import Browser, Page  # noqa: E402
from site_server import SiteServer  # noqa: E402

LATENCY_MS = 150
BYTES_PER_S = 1.6e6 / 8
WAIT_S = 60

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


def measure(chromium, url):
    with open(os.devnull, "w") as log:
        browser = Browser(chromium, log)
        try:
            page = Page(browser, 1024, 768)
            page.send("Page.enable")
            page.send("Network.enable")
            page.send("Network.setCacheDisabled", cacheDisabled=True)
            page.send("Network.setBypassServiceWorker", bypass=True)
            page.send("Network.emulateNetworkConditions", offline=False, latency=LATENCY_MS,
                      downloadThroughput=BYTES_PER_S, uploadThroughput=BYTES_PER_S)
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


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: web-first-rows.py SITE_DIR [RUNS]")
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    chromium = shutil.which(os.environ.get("CHROMIUM", "chromium"))
    if not chromium:
        sys.exit("no browser: set CHROMIUM or put chromium on the PATH")
    os.environ["TMPDIR"] = tempfile.mkdtemp(prefix="lumissa-first-rows-")
    firsts, lits = [], []
    try:
        with SiteServer(sys.argv[1]) as server:
            for n in range(runs):
                first, lit = measure(chromium, server.url + "index.html")
                firsts.append(first)
                lits.append(lit)
                print(f"run {n + 1}: first rows {first:.0f} ms, first lit rows {lit:.0f} ms")
    finally:
        shutil.rmtree(os.environ["TMPDIR"], ignore_errors=True)
    print(f"median of {runs}: first rows {statistics.median(firsts):.0f} ms, "
          f"first lit rows {statistics.median(lits):.0f} ms "
          f"({LATENCY_MS} ms round trip, {BYTES_PER_S * 8 / 1e6:g} Mbit/s)")


if __name__ == "__main__":
    main()
