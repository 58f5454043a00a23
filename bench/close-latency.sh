#!/usr/bin/env bash
# How long the full-screen saver takes to end after a key that comes while it draws: the Julia
# set at 3840x2160 with one drawing thread (LUMISSA_THREADS=1), under Xvfb (the key from
# xdotool) and under a headless sway (the key from wtype, its keyboard bound beforehand). Each
# round starts `SAVER /s`, sends the key as soon as the top rows of the picture are on the
# screen, and times from the key sent (xdotool returned, or wtype's standard input closed, on
# which it types) to the saver's end. Prints the minimum and the median per saver and back end.
#
# Usage: bench/close-latency.sh SAVER [SAVER...]
#   SAVER       a lumissa binary; several (before and after) run in turn, round after round
# Environment:
#   ROUNDS      rounds per saver and back end (default 7)
#   BACKENDS    which to run (default "x11 wayland")
#   AT          "drawing" (default), or "idle": the key a second after the top rows came,
#               when the Julia set is done and the saver waits, for the tools' own share
#
# Needs Xvfb, xdotool, sway, grim and wtype (scripts/install-deps.sh installs them). Run as
# root, sway runs as the end-to-end tests' user, which the saver must be executable by.
set -euo pipefail

if [[ $# -lt 1 || $1 == -* ]]; then
    sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
exec python3 - "$root" "${ROUNDS:-7}" "${BACKENDS:-x11 wayland}" "${AT:-drawing}" "$@" <<'EOF'
import contextlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

root, rounds, backends, at = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4]
savers = sys.argv[5:]
sys.path[:0] = [os.path.join(root, "tests/e2e"), os.path.join(root, "tests/e2e/x11"),
                os.path.join(root, "tests/e2e/wayland")]
import harness
import wayland_e2e
import x11_e2e

SIZE = (3840, 2160)
TOP = (1920, 10)


def wait_for(predicate, what, timeout=30):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            sys.exit(f"close-latency: {what} not seen within {timeout} s")
        time.sleep(0.0005)
    if at == "idle":
        time.sleep(1)


def x11_round(stack, x, saver):
    env = dict(os.environ, DISPLAY=x.display, LUMISSA_THREADS="1")
    env.pop("WAYLAND_DISPLAY", None)
    before = x.screen.pixel(*TOP)
    proc = subprocess.Popen([saver, "/s"], env=env)
    stack.callback(harness.stop_process, proc)
    wait_for(lambda: x.screen.pixel(*TOP) not in (before, "000000"), "the Julia set")
    subprocess.run(["xdotool", "key", "space"], env=env, check=True)
    sent = time.monotonic()
    proc.wait(harness.EXIT_WAIT)
    return time.monotonic() - sent


def sway_pixel(sway, x, y):
    result = subprocess.run(["grim", "-t", "ppm", "-g", f"{x},{y} 1x1", "-"], env=sway.env(),
                            capture_output=True, timeout=30, **sway.as_user)
    return result.stdout.split(b"\n", 3)[3][:3].hex()


def wayland_round(stack, sway, saver):
    before = sway_pixel(sway, *TOP)
    typist = subprocess.Popen(["wtype", "-"], stdin=subprocess.PIPE, env=sway.env(),
                              **sway.as_user)
    stack.callback(harness.stop_process, typist)
    time.sleep(1)  # the virtual keyboard bound by the compositor before the saver starts
    proc = subprocess.Popen([saver, "/s"], env=sway.env({"LUMISSA_THREADS": "1"}),
                            **sway.as_user)
    stack.callback(harness.stop_process, proc)
    wait_for(lambda: sway_pixel(sway, *TOP) not in (before, "000000"), "the Julia set")
    typist.stdin.write(b"a")
    typist.stdin.close()
    sent = time.monotonic()
    proc.wait(harness.EXIT_WAIT)
    return time.monotonic() - sent


def report(backend, times):
    for saver in savers:
        ms = [t * 1000 for t in times[saver]]
        print(f"{backend:8} {saver}: min {min(ms):6.1f} ms, median {statistics.median(ms):6.1f} "
              f"ms over {len(ms)} rounds", flush=True)


for backend in backends:
    times = {saver: [] for saver in savers}
    with contextlib.ExitStack() as stack:
        if backend == "x11":
            fbdir = tempfile.mkdtemp(prefix="lumissa-latency-")
            stack.callback(shutil.rmtree, fbdir, True)
            x = x11_e2e.Xvfb(stack, screen=f"{SIZE[0]}x{SIZE[1]}x24", fbdir=fbdir)
            run = lambda saver: x11_round(stack, x, saver)
        else:
            sway = wayland_e2e.Sway(stack, harness.test_user(), f"{SIZE[0]}x{SIZE[1]}")
            run = lambda saver: wayland_round(stack, sway, saver)
        for _ in range(rounds):
            for saver in savers:
                times[saver].append(run(saver))
    report(backend, times)
EOF
