"""What the end-to-end drivers share: failures and skips, bounded waits, and the checks of
how a process ends. Every wait is bounded, so that a broken program cannot hang a test."""

import argparse
import contextlib
import os
import pwd
import shutil
import signal
import subprocess
import sys
import threading
import time

# The exit status of a case whose tools are missing, which CTest reports as skipped.
SKIP = 77
# Upper bounds of the waits: generous, since tests run in parallel. Nothing is measured
# against them.
EXIT_WAIT = 15
# How long a program is given to act on input that must not end it.
SETTLE = 0.5


class Failure(Exception):
    pass


class Skip(Exception):
    pass


# The system user that runs what refuses to run as root (sway, xscreensaver) when the tests do.
TEST_USER = "lumissa-e2e"


def test_user():
    """The unprivileged user of the tests: None when they do not run as root; made once."""
    if os.geteuid() != 0:
        return None
    with contextlib.suppress(KeyError):
        return pwd.getpwnam(TEST_USER)
    result = subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                             "/usr/sbin/nologin", TEST_USER], capture_output=True, text=True)
    if result.returncode != 0 and "already exists" not in result.stderr:
        raise Skip(f"cannot create the user {TEST_USER}: {result.stderr.strip()}")
    return pwd.getpwnam(TEST_USER)


def case_arguments(cases, *options):
    """A driver's command line: one of the cases and the options, each required. --list alone
    prints the cases, for the build to register one test each, and ends the driver."""
    if sys.argv[1:] == ["--list"]:
        print("\n".join(cases))
        sys.exit(0)
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(cases))
    for option in options:
        parser.add_argument(option, required=True)
    return parser.parse_args()


def check(condition, message):
    if not condition:
        raise Failure(message)


def log(message):
    print(message, flush=True)


def need_tools(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise Skip("missing tools: " + " ".join(missing))


def stop_process(proc, group=False):
    """Ends a process started here (and, with group, the process group it leads)."""
    if proc.poll() is None:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(proc.pid, signal.SIGTERM) if group else proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(proc.pid, signal.SIGKILL) if group else proc.kill()
            proc.wait(5)
    elif group:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(proc.pid, signal.SIGKILL)


class Throttle:
    """Lets a process run only a few milliseconds in every few tens (SIGSTOP, SIGCONT), so that
    a drawing of a fraction of a second lasts seconds and what it shows meanwhile can be
    watched with tools that take tens of milliseconds a look. A context manager: the process
    runs freely again when it ends."""

    def __init__(self, proc, run=0.004, stop=0.040):
        self.proc, self.run, self.stop = proc, run, stop
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.cycle, daemon=True)

    def cycle(self):
        while not self.done.is_set() and self.proc.poll() is None:
            # The full-screen saver draws in child processes: the whole family is stopped.
            family = process_family(self.proc.pid)
            signal_all(family, signal.SIGSTOP)
            self.done.wait(self.stop)
            signal_all(family, signal.SIGCONT)
            self.done.wait(self.run)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()
        signal_all(process_family(self.proc.pid), signal.SIGCONT)


def process_family(pid):
    """The process and its descendants, from the parents that /proc names."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            with contextlib.suppress(OSError):
                with open(f"/proc/{entry}/stat") as f:
                    parents.setdefault(int(f.read().rpartition(")")[2].split()[1]),
                                       []).append(int(entry))
    family, todo = [], [pid]
    while todo:
        p = todo.pop()
        family.append(p)
        todo.extend(parents.get(p, []))
    return family


def signal_all(pids, sig):
    for p in pids:
        with contextlib.suppress(ProcessLookupError):
            os.kill(p, sig)


def watch_until_exit(proc, predicate, timeout=EXIT_WAIT, interval=0.001):
    """Looks at predicate() until the process ends (at most timeout seconds); returns whether
    it was ever true."""
    seen = False
    deadline = time.monotonic() + timeout
    while proc.poll() is None and time.monotonic() < deadline:
        seen = seen or bool(predicate())
        time.sleep(interval)
    return seen


def wait_until(predicate, timeout, what, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        check(time.monotonic() < deadline, f"{what}: not seen within {timeout} s")
        time.sleep(interval)


def wait_exit(proc, what="the saver", timeout=EXIT_WAIT):
    try:
        return proc.wait(timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{what} still runs {timeout} s later")


def expect_exit(proc, code, what):
    got = wait_exit(proc, what)
    check(got == code, f"{what}: exit code {got}, expected {code}; stderr: {stderr_of(proc)}")


def expect_signal_end(proc, sig, what):
    """The process ended by the signal's default action, which a shell sees as 128 + sig."""
    expect_exit(proc, -sig, what)


def expect_running(proc, what):
    time.sleep(SETTLE)
    check(proc.poll() is None, f"{what}: the saver ended (exit code {proc.returncode})")


def stderr_of(proc):
    proc.err.flush()
    proc.err.seek(0)
    return proc.err.read()


def expect_one_line(proc, what, starts=""):
    text = stderr_of(proc)
    lines = text.splitlines()
    check(len(lines) == 1 and lines[0].startswith("lumissa: " + starts),
          f"{what}: expected one line 'lumissa: {starts}...' on standard error, got {text!r}")
    log(f"{what}: {lines[0]}")


def run_case(case):
    """Runs one case and gives the driver's exit status: 0 passed, 1 failed, SKIP when a tool
    is missing. CI installs everything: there a missing tool is a failure, not a skip."""
    try:
        case()
    except Skip as e:
        if os.environ.get("CI") == "true":
            log(f"FAILED: {e}")
            return 1
        log(f"SKIPPED: {e}")
        return SKIP
    except Failure as e:
        log(f"FAILED: {e}")
        return 1
    log("passed")
    return 0
