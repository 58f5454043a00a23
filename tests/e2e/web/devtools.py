"""Headless Chromium driven through the DevTools protocol on a pipe: fd 3 of the browser reads
the commands, fd 4 writes the replies and events, each a JSON text ending in a NUL byte.
Every wait for a reply is bounded."""

import base64
import fcntl
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

from harness import stop_process

# The flags of a quiet browser: no GPU, and none of the background connections, which this
# machine's closed network would refuse.
FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--remote-debugging-pipe"]
REPLY_WAIT = 30  # seconds a command's reply may take
EVENTS_KEPT = 100000  # events kept for the tests that look at them; later ones are dropped


class DevToolsError(Exception):
    pass


def high_fd(fd):
    """The descriptor moved to 10 or above, so that the redirections to 3 and 4 overwrite
    neither of the pipe ends they take."""
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return moved


class Browser:
    def __init__(self, executable, log):
        self.profile = tempfile.mkdtemp(prefix="lumissa-chromium-")
        args = [executable] + FLAGS + [f"--user-data-dir={self.profile}"]
        # Root's browser runs only without the sandbox; a user's keeps it.
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        commands_in, self.commands = map(high_fd, os.pipe())
        self.replies, replies_out = map(high_fd, os.pipe())
        # A shell puts the pipe ends on 3 and 4 and becomes the browser: bash, which takes
        # descriptors above 9 in redirections.
        script = (f'exec "$0" "$@" 3<&{commands_in} 4>&{replies_out} {commands_in}<&- '
                  f'{replies_out}>&-')
        self.proc = subprocess.Popen(["bash", "-c", script] + args, stdin=subprocess.DEVNULL,
                                     stdout=log, stderr=log, pass_fds=(commands_in, replies_out),
                                     start_new_session=True)
        os.close(commands_in)
        os.close(replies_out)
        self.buffer = b""
        self.next_id = 0
        self.events = []  # the events that came while waiting for replies, oldest first

    def close(self):
        """Ends the browser and its helper processes (its process group), removes the profile."""
        for fd in (self.commands, self.replies):
            try:
                os.close(fd)
            except OSError:
                pass
        stop_process(self.proc, group=True)
        shutil.rmtree(self.profile, ignore_errors=True)

    def send(self, method, session=None, timeout=REPLY_WAIT, **params):
        """Sends a command and gives its result; events that come first are kept in events,
        up to EVENTS_KEPT of them."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        try:
            os.write(self.commands, json.dumps(message).encode() + b"\0")
        except BrokenPipeError:
            raise DevToolsError(f"{method}: the browser closed the pipe "
                                f"(exit code {self.proc.poll()})") from None
        deadline = time.monotonic() + timeout
        while True:
            reply = self.receive(deadline, method)
            if "method" in reply and len(self.events) < EVENTS_KEPT:
                self.events.append(reply)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise DevToolsError(f"{method}: {reply['error']}")
                return reply["result"]

    def receive(self, deadline, what):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise DevToolsError(f"{what}: no reply within {REPLY_WAIT} s")
            if not select.select([self.replies], [], [], left)[0]:
                continue
            chunk = os.read(self.replies, 1 << 20)
            if not chunk:
                raise DevToolsError(f"{what}: the browser closed the pipe "
                                    f"(exit code {self.proc.poll()})")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)


class Page:
    """A page of the browser in a window of its own, which is never hidden behind another and
    so always draws; its viewport WIDTH x HEIGHT device pixels at scale 1."""

    def __init__(self, browser, width, height):
        self.browser = browser
        target = browser.send("Target.createTarget", url="about:blank",
                              newWindow=True)["targetId"]
        self.session = browser.send("Target.attachToTarget", targetId=target,
                                    flatten=True)["sessionId"]
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)

    def send(self, method, **params):
        return self.browser.send(method, session=self.session, **params)

    def events(self, method):
        """The params of the events of this page's session by that name, oldest first."""
        return [e.get("params", {}) for e in self.browser.events
                if e.get("sessionId") == self.session and e["method"] == method]

    def before_scripts(self, source):
        """Runs source in every document the page loads from now on, before its scripts."""
        self.send("Page.addScriptToEvaluateOnNewDocument", source=source)

    def navigate(self, url):
        result = self.send("Page.navigate", url=url)
        if result.get("errorText"):
            raise DevToolsError(f"{url}: {result['errorText']}")

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            thrown = details.get("exception", {}).get("description", details.get("text"))
            raise DevToolsError(f"{expression}: {thrown}")
        return result["result"].get("value")

    def screenshot(self, fast=True):
        """The viewport as a PNG file's contents. Encoded for speed, the file is larger but its
        rows carry the Up filter, which the reader undoes a row at a time; else each row has
        the filter that packs it best."""
        data = self.send("Page.captureScreenshot", format="png", optimizeForSpeed=fast)["data"]
        return base64.b64decode(data)
