"""What the web page's Chromium tests share: their results, one line per case, and their main
function, which serves the site to a browser and ends with the status of the cases."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from devtools import Browser, DevToolsError  # noqa: E402
from harness import Failure, check  # noqa: E402
from site_server import SiteServer  # noqa: E402


class Results:
    def __init__(self):
        self.failed = 0

    def ok(self, what):
        print(f"ok - {what}", flush=True)

    def fail(self, what, why):
        self.failed += 1
        print(f"FAIL - {what}: {why}", flush=True)


def with_browser(chromium, site, work, results, use):
    """use(browser, base) with a browser of its own and the site served at the address base;
    the browser failing is a failing case, shown with its last output."""
    log_file = os.path.join(work, "chromium.log")
    with open(log_file, "w") as log:
        browser = Browser(chromium, log)
        try:
            with SiteServer(site) as server:
                use(browser, server.url)
        except DevToolsError as e:
            results.fail("the browser", str(e))
            with open(log_file, errors="replace") as f:
                lines = f.read().splitlines()[-10:]
            if lines:
                print("  the browser's last output:", *lines, sep="\n    ", flush=True)
        finally:
            browser.close()


def stop(signum, frame):
    raise SystemExit(128 + signum)


def main(name, run, results):
    """NAME BUILD_WEB_DIR LUMISSA_RENDER: run(site, render, chromium, work, results) with a work
    folder of its own, then exit 1 if a case failed."""
    if len(sys.argv) != 3:
        sys.exit(f"usage: {name} BUILD_WEB_DIR LUMISSA_RENDER")
    signal.signal(signal.SIGTERM, stop)
    site = os.path.join(sys.argv[1], "site")
    chromium = shutil.which(os.environ.get("CHROMIUM", "chromium"))
    work = tempfile.mkdtemp(prefix="lumissa-web-")
    try:
        check(os.path.isfile(os.path.join(site, "index.html")), f"no page {site}/index.html")
        check(chromium is not None, "no browser: set CHROMIUM or put chromium on the PATH")
        run(site, sys.argv[2], chromium, work, results)
    except (Failure, subprocess.TimeoutExpired, OSError) as e:
        results.fail(name, str(e))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if results.failed else 0)
