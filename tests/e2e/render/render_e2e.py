#!/usr/bin/env python3
"""lumissa-render's output files end to end, run as root in a private mount namespace: small
tmpfs folders for full disks, a folder of device nodes, FIFOs, modes, links, signals.

    render_e2e.py --list
    render_e2e.py CASE --render PATH --work DIR

A case that cannot run here (not root, no mount namespace) exits 77.
"""
import argparse
import os
import random
import resource
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time

SKIP = 77
TEMP_PREFIX = ".lumissa-"
CASES = {}
ENV = None

# Each output kind, writing to TARGET.
KINDS = {
    "output": ["--figure", "koch", "--size", "16x16", "--output"],
    "about": ["--about"],
    "trace": ["--figure", "koch", "--size", "16x16", "--trace"],
    "show-trace": ["--show", "--size", "8x8", "--trace"],
    "timeline": ["--show", "--size", "8x8", "--timeline"],
}
# Runs that would go on for hours unless stopped, writing to TARGET.
LONG_RUNS = {
    "frames": ["--show", "--size", "64x48", "--cycles", "100000", "--frames"],
    "timeline": ["--show", "--size", "8x8", "--cycles", "100000", "--timeline"],
    "trace": ["--show", "--size", "8x8", "--cycles", "100000", "--trace"],
    "output": ["--figure", "koch", "--size", "8192x8192", "--output"],
}
BOUND = 60  # seconds a run that must stop promptly may take at most


class Failure(Exception):
    pass


def case(fn):
    CASES[fn.__name__.replace("_", "-")] = fn
    return fn


def check(cond, what):
    if not cond:
        raise Failure(what)


class Env:
    def __init__(self, render, work):
        self.render = render
        self.work = work
        self.count = 0

    def fresh(self, name):
        self.count += 1
        path = os.path.join(self.work, "%02d-%s" % (self.count, name))
        os.makedirs(path)
        return path

    def run(self, args, timeout=BOUND, **kw):
        if "stdout" not in kw:
            kw["capture_output"] = True
        return subprocess.run([self.render] + args, timeout=timeout, **kw)


def mount_tmpfs(path, size):
    os.makedirs(path, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s" % size, "tmpfs", path], check=True)


def temps_in(*folders):
    return [os.path.join(d, n) for d in folders for n in os.listdir(d) if n.startswith(TEMP_PREFIX)]


def one_line(result, *words):
    err = result.stderr.decode()
    check(err.count("\n") == 1, "one line on standard error, not %r" % err)
    for w in words:
        check(w in err, "%r in %r" % (w, err))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data, mode=None):
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)


def looks_like(kind, data):
    """Whether data is a whole output of the kind."""
    if kind in ("output", "about"):
        return data.startswith(b"\x89PNG") and data.endswith(b"IEND\xaeB`\x82")
    lines = data.decode().splitlines()
    if kind == "timeline":
        return len(lines) == 79 and lines[-1].split("\t")[2] == "-"
    return len(lines) > 0 and all(l.split(" ")[0].isalpha() for l in lines)


DRAWINGS_PER_CYCLE = 78


def frame_names(count, cycles=1):
    """The first count frame names of a run of that many cycles: four digits, or as many as
    its last frame number has."""
    digits = max(4, len(str(DRAWINGS_PER_CYCLE * cycles)))
    return ["%0*d.png" % (digits, i) for i in range(1, count + 1)]


def cycles_of(args):
    return int(args[args.index("--cycles") + 1]) if "--cycles" in args else 1


@case
def device_targets(env):
    """/dev/null and /dev/full stand-ins stay device nodes; a full device is a failed write."""
    dev = env.fresh("dev")
    os.mknod(os.path.join(dev, "null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    os.mknod(os.path.join(dev, "full"), 0o666 | stat.S_IFCHR, os.makedev(1, 7))
    for kind, args in KINDS.items():
        for node, code in (("null", 0), ("full", 1)):
            path = os.path.join(dev, node)
            r = env.run(args + [path])
            check(r.returncode == code, "%s to %s: exit %d" % (kind, node, r.returncode))
            if code:
                one_line(r, path, "No space left on device")
            st = os.lstat(path)
            check(stat.S_ISCHR(st.st_mode), "%s to %s: still a device" % (kind, node))
    with open(os.path.join(dev, "full"), "wb") as full:
        for answer in ("--help", "--version"):
            r = env.run([answer], stdout=full, stderr=subprocess.PIPE)
            check(r.returncode == 1, "%s into a full device: exit %d" % (answer, r.returncode))
            one_line(r, "standard output", "No space left on device")
    check(sorted(os.listdir(dev)) == ["full", "null"], "nothing beside the nodes")


@case
def fifo_targets(env):
    """A FIFO's reader gets the whole output, and the FIFO stays a FIFO."""
    folder = env.fresh("fifo")
    for kind, args in KINDS.items():
        fifo = os.path.join(folder, kind)
        os.mkfifo(fifo)
        got = {}
        reader = threading.Thread(target=lambda: got.update(data=read(fifo)))
        reader.start()
        r = env.run(args + [fifo])
        reader.join(BOUND)
        check(r.returncode == 0, "%s to a FIFO: %s" % (kind, r.stderr))
        check(looks_like(kind, got.get("data", b"")), "%s: the reader got it whole" % kind)
        check(stat.S_ISFIFO(os.lstat(fifo).st_mode), "%s: still a FIFO" % kind)
    check(not temps_in(folder), "no temporary files")


@case
def standard_output(env):
    """'-' is standard output for every kind; no file named '-' appears."""
    folder = env.fresh("stdout")
    for kind, args in KINDS.items():
        r = env.run(args + ["-"], cwd=folder)
        check(r.returncode == 0, "%s to -: %s" % (kind, r.stderr))
        check(looks_like(kind, r.stdout), "%s: standard output holds it whole" % kind)
    check(os.listdir(folder) == [], "no file in the folder")
    r = env.run(["--figure", "koch", "--output", "-", "--trace", "-"], cwd=folder)
    check(r.returncode == 2, "two outputs to standard output are refused")
    one_line(r, "standard output")


@case
def modes(env):
    """A replaced file keeps its mode; a new one gets 0666 less the umask."""
    folder = env.fresh("modes")
    old = os.umask(0o027)
    try:
        for kind, args in KINDS.items():
            for mode in (None, 0o600, 0o755, 0o444):
                path = os.path.join(folder, "%s-%s" % (kind, mode))
                if mode is not None:
                    write(path, b"old", mode)
                r = env.run(args + [path])
                check(r.returncode == 0, "%s over mode %s: %s" % (kind, mode, r.stderr))
                want = 0o640 if mode is None else mode
                got = stat.S_IMODE(os.stat(path).st_mode)
                check(got == want, "%s over %s: mode %o, not %o" % (kind, mode, got, want))
                check(looks_like(kind, read(path)), "%s: written whole" % kind)
    finally:
        os.umask(old)
    check(not temps_in(folder), "no temporary files")


@case
def symlinks(env):
    """A symlink is followed, also a dangling one, a chain and an absolute one, and stays a
    link."""
    folder = env.fresh("links")
    real = os.path.join(folder, "real")
    os.makedirs(real)
    for kind, args in KINDS.items():
        name = os.path.join(real, kind)
        write(name, b"old", 0o600)
        link = os.path.join(folder, kind + ".link")
        os.symlink("real/" + kind, link)
        chain = os.path.join(folder, kind + ".chain")
        os.symlink(kind + ".link", chain)
        dangling = os.path.join(folder, kind + ".dangling")
        os.symlink("real/" + kind + ".new", dangling)
        absolute = os.path.join(folder, kind + ".absolute")
        os.symlink(os.path.abspath(name), absolute)
        for via, target in ((link, name), (chain, name), (dangling, name + ".new"),
                            (absolute, name)):
            r = env.run(args + [via])
            check(r.returncode == 0, "%s via %s: %s" % (kind, via, r.stderr))
            check(os.path.islink(via), "%s: %s is still a link" % (kind, via))
            check(looks_like(kind, read(target)), "%s: %s written" % (kind, target))
        check(stat.S_IMODE(os.stat(name).st_mode) == 0o600, "the linked file's mode kept")
    check(not temps_in(folder, real), "no temporary files")


@case
def long_names(env):
    """A name as long as the file system allows works: the temporary name is short."""
    folder = env.fresh("long")
    limit = os.pathconf(folder, "PC_NAME_MAX")
    for kind, args in KINDS.items():
        path = os.path.join(folder, (kind + "-" + "n" * limit)[:limit])
        r = env.run(args + [path])
        check(r.returncode == 0, "%s to a name of %d bytes: %s" % (kind, limit, r.stderr))
        check(looks_like(kind, read(path)), "%s: written whole" % kind)
    check(not temps_in(folder), "no temporary files")


@case
def hard_links(env):
    """A file with other hard links is refused with one line; both names keep the content."""
    folder = env.fresh("hard")
    for kind, args in KINDS.items():
        a, b = os.path.join(folder, kind + ".a"), os.path.join(folder, kind + ".b")
        write(a, b"old")
        os.link(a, b)
        r = env.run(args + [b])
        check(r.returncode == 1, "%s onto a hard link: exit %d" % (kind, r.returncode))
        one_line(r, b, "hard link")
        check(os.stat(a).st_ino == os.stat(b).st_ino, "the link is kept")
        check(read(a) == b"old", "the content is kept")
    check(not temps_in(folder), "no temporary files")


@case
def read_only_targets(env):
    """A file the user may not write is not replaced; root may, on a writable file system; a
    read-only file system refuses root too."""
    folder = env.fresh("readonly")
    os.chmod(folder, 0o777)
    ro = os.path.join(env.work, "ro")
    mount_tmpfs(ro, "1m")
    for kind, args in KINDS.items():
        path = os.path.join(folder, kind)
        write(path, b"old", 0o444)
        os.chown(path, 65534, 65534)
        r = subprocess.run(
            ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", env.render]
            + args + [path], capture_output=True, timeout=BOUND)
        check(r.returncode == 1, "%s as nobody onto 0444: exit %d" % (kind, r.returncode))
        one_line(r, path, "Permission denied")
        check(read(path) == b"old", "%s: not replaced" % kind)
        r = env.run(args + [path])
        check(r.returncode == 0, "%s as root onto 0444: %s" % (kind, r.stderr))
        check(looks_like(kind, read(path)), "%s: root replaced it" % kind)
        check(stat.S_IMODE(os.stat(path).st_mode) == 0o444, "%s: mode kept" % kind)
        write(os.path.join(ro, kind), b"old")
    subprocess.run(["mount", "-o", "remount,ro", ro], check=True)
    for kind, args in KINDS.items():
        path = os.path.join(ro, kind)
        r = env.run(args + [path])
        check(r.returncode == 1, "%s onto a read-only file system: exit %d" % (kind, r.returncode))
        one_line(r, path, "Read-only file system")
        check(read(path) == b"old", "%s: not replaced" % kind)
    check(not temps_in(folder), "no temporary files")


def fill(folder):
    """Fills the file system of folder, leaving no byte free."""
    fd = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT)
    try:
        while os.write(fd, b"\0" * 4096) > 0:
            pass
    except OSError:
        pass
    finally:
        os.close(fd)


@case
def full_disks(env):
    """A full disk stops each kind of run at once with one line giving the system's reason; no
    temporary file and no frame of the run is left."""
    for kind, args in LONG_RUNS.items():
        folder = os.path.join(env.work, "full-" + kind)
        mount_tmpfs(folder, "96k")
        if kind == "output":
            fill(folder)
        target = os.path.join(folder, "target")
        r = env.run(args + [target])
        check(r.returncode == 1, "%s: exit %d: %s" % (kind, r.returncode, r.stderr))
        one_line(r, folder, "No space left on device")
        check(not temps_in(folder), "%s: no temporary files" % kind)
        left = os.listdir(target) if kind == "frames" else []
        check(left == [], "%s: no frame of the run left, not %d" % (kind, len(left)))
        if kind not in ("frames", "output"):
            check(not os.path.exists(target), "%s: no partial file" % kind)


def wait_for(what, test):
    deadline = time.monotonic() + BOUND
    while not test():
        check(time.monotonic() < deadline, "waited for " + what)
        time.sleep(0.01)


@case
def signals(env):
    """SIGTERM, SIGINT and SIGHUP at random moments of each kind of run: the process dies by the
    signal, no temporary file is left, a replaced file is as before, frames have no holes and
    each is whole."""
    seed = int(os.environ.get("LUMISSA_SEED", random.randrange(1 << 30)))
    print("seed", seed)
    rng = random.Random(seed)
    for kind, args in LONG_RUNS.items():
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            folder = env.fresh("sig-%s-%s" % (kind, sig.name))
            target = os.path.join(folder, "target")
            if kind != "frames":
                write(target, b"old")
            p = subprocess.Popen([env.render] + args + [target], stderr=subprocess.PIPE)
            if kind == "frames":
                wait_for("a frame", lambda: os.path.isdir(target) and any(
                    not n.startswith(".") for n in os.listdir(target)))
            else:
                wait_for("a temporary file", lambda: temps_in(folder))
            time.sleep(rng.uniform(0, 0.3))
            p.send_signal(sig)
            _, err = p.communicate(timeout=BOUND)
            what = "%s %s" % (kind, sig.name)
            check(p.returncode == -sig, "%s: died by %d, %s" % (what, p.returncode, err))
            check(not temps_in(folder), "%s: no temporary files" % what)
            if kind == "frames":
                names = sorted(os.listdir(target))
                check(names, "%s: the frames written before stay" % what)
                check(names == frame_names(len(names), cycles_of(args)),
                      "%s: frames without holes" % what)
                for n in names:
                    check(looks_like("output", read(os.path.join(target, n))), what + n)
            else:
                check(read(target) == b"old", "%s: the old file is kept" % what)


def earlier_set(folder, count=100):
    """count frames of an earlier run at another size in folder, by name."""
    subprocess.run([ENV.render, "--show", "--size", "16x12", "--cycles", "2", "--frames", folder],
                   check=True, timeout=BOUND)
    names = frame_names(2 * DRAWINGS_PER_CYCLE)
    for n in names[count:]:
        os.unlink(os.path.join(folder, n))
    return {n: read(os.path.join(folder, n)) for n in names[:count]}


def same_as_before(folder, before, what):
    names = sorted(os.listdir(folder))
    check(names == sorted(before), "%s: the folder holds %d names, not the %d before (%s)"
          % (what, len(names), len(before), sorted(set(names) ^ set(before))[:4]))
    for n, data in before.items():
        check(read(os.path.join(folder, n)) == data, "%s: %s as before" % (what, n))


@case
def failed_frames_keep_earlier(env):
    """A --frames run that fills the disk over 100 frames of an earlier run fails with one
    line, and the folder holds the earlier frames, each byte for byte, and nothing else."""
    folder = os.path.join(env.work, "full-earlier")
    mount_tmpfs(folder, "1m")
    frames = os.path.join(folder, "frames")
    before = earlier_set(frames)
    r = env.run(["--show", "--size", "256x192", "--cycles", "128", "--frames", frames])
    check(r.returncode == 1, "exit %d: %s" % (r.returncode, r.stderr))
    one_line(r, frames, "No space left on device")
    same_as_before(frames, before, "after a full disk")
    check(os.listdir(folder) == ["frames"], "nothing beside the frames")


@case
def failed_figure_keeps_trace(env):
    """A figure whose picture does not fit on the disk leaves its trace as it was, though the
    trace itself was written whole: outputs are put in place only once all are written."""
    folder = os.path.join(env.work, "full-figure")
    mount_tmpfs(folder, "256k")
    trace, png = os.path.join(folder, "trace"), os.path.join(folder, "koch.png")
    write(trace, b"old")
    r = env.run(["--figure", "koch", "--size", "8192x8192", "--trace", trace, "--output", png])
    check(r.returncode == 1, "exit %d: %s" % (r.returncode, r.stderr))
    one_line(r, png, "No space left on device")
    check(read(trace) == b"old", "the trace is as it was")
    check(sorted(os.listdir(folder)) == ["trace"], "nothing else: %s" % os.listdir(folder))


@case
def frames_only_regular(env):
    """A FIFO, a symlink or a folder at a frame's name is refused with one line naming it, at
    once; the earlier frames stay as they were and the odd entry stays what it was."""
    folder = env.fresh("odd-frames")
    outside = os.path.join(folder, "outside.png")
    odd = {
        "FIFO": (os.mkfifo, stat.S_ISFIFO),
        "symbolic link": (lambda p: os.symlink(outside, p), stat.S_ISLNK),
        "folder": (os.mkdir, stat.S_ISDIR),
    }
    for kind, (make, test) in odd.items():
        frames = os.path.join(folder, kind.replace(" ", "-"))
        before = earlier_set(frames)
        write(outside, b"outside")
        name = os.path.join(frames, "0005.png")
        os.unlink(name)
        make(name)
        del before["0005.png"]
        r = env.run(["--show", "--size", "32x24", "--frames", frames])
        check(r.returncode == 1, "%s: exit %d: %s" % (kind, r.returncode, r.stderr))
        one_line(r, name)
        check(test(os.lstat(name).st_mode), "%s: still a %s" % (kind, kind))
        before["0005.png"] = None
        check(sorted(os.listdir(frames)) == sorted(before), "%s: the same names" % kind)
        for n, data in before.items():
            if data is not None:
                check(read(os.path.join(frames, n)) == data, "%s: %s as before" % (kind, n))
        check(read(outside) == b"outside", "%s: nothing written through the link" % kind)


def peak_rss(p, frames, count):
    """The process's peak resident memory in bytes once count frames are in place (or it
    ended); the process is then stopped."""
    peak = 0
    while p.poll() is None:
        try:
            with open("/proc/%d/status" % p.pid) as f:
                hwm = [l for l in f if l.startswith("VmHWM:")]
        except OSError:
            break
        if hwm:
            peak = max(peak, int(hwm[0].split()[1]) * 1024)
        if len([n for n in os.listdir(frames) if n.endswith(".png")]) >= count:
            break
        time.sleep(0.02)
    p.terminate()
    p.wait(BOUND)
    return peak


@case
def frames_memory(env):
    """--show --frames at 8192x8192 keeps at most one copy of its 256 MiB frame besides the
    surface: the peak stays under two frames and some slack (three copies were 1 GiB)."""
    frames = os.path.join(env.work, "big-frames")
    mount_tmpfs(frames, "256m")
    p = subprocess.Popen([env.render, "--show", "--size", "8192x8192", "--frames", frames],
                         stderr=subprocess.DEVNULL)
    peak = peak_rss(p, frames, 12)
    frame = 8192 * 8192 * 4
    print("peak %d MiB, a frame %d MiB" % (peak >> 20, frame >> 20))
    check(peak > frame, "the peak %d MiB was measured" % (peak >> 20))
    check(peak < 2 * frame + (96 << 20), "peak %d MiB, not under 2 frames + 96 MiB"
          % (peak >> 20))


def limited(max_bytes):
    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (max_bytes, max_bytes))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return limit


@case
def file_size_limit(env):
    """A file-size limit (ulimit -f) is a failed write like a full disk: one line, exit 1, no
    temporary file, the replaced file and the earlier frames as they were."""
    runs = dict(LONG_RUNS)
    # Frames named as the earlier ones: the 43 first (up to 18 KB) fit, the 44th (29 KB) not.
    runs["frames"] = ["--show", "--size", "256x192", "--cycles", "128", "--frames"]
    for kind, args in runs.items():
        folder = env.fresh("fsize-" + kind)
        target = os.path.join(folder, "target")
        before = earlier_set(target) if kind == "frames" else None
        if kind != "frames":
            write(target, b"old")
        r = env.run(args + [target], preexec_fn=limited(20000))
        check(r.returncode == 1, "%s: exit %d: %s" % (kind, r.returncode, r.stderr))
        one_line(r, target, "File too large")
        check(not temps_in(folder), "%s: no temporary files" % kind)
        if kind == "frames":
            same_as_before(target, before, "frames under a size limit")
        else:
            check(read(target) == b"old", "%s: the old file is kept" % kind)


@case
def other_stop_signals(env):
    """Every other signal that ends the process by default (SIGQUIT, SIGALRM, SIGUSR1,
    SIGXCPU, a real-time signal, ...) is a stop like SIGTERM: it ends the process by that
    signal, no temporary file is left, and the frames written before stay."""
    sigs = [signal.SIGQUIT, signal.SIGALRM, signal.SIGUSR1, signal.SIGUSR2, signal.SIGXCPU,
            signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN + 3,
            signal.SIGRTMAX]
    for kind in ("frames", "timeline"):
        args = LONG_RUNS[kind]
        for sig in sigs:
            folder = env.fresh("sig-%s-%d" % (kind, sig))
            target = os.path.join(folder, "target")
            p = subprocess.Popen([env.render] + args + [target], stderr=subprocess.PIPE,
                                 preexec_fn=limited(resource.RLIM_INFINITY))
            if kind == "frames":
                # A frame in place, not only this run's temporary file beside it.
                wait_for("a frame", lambda: os.path.isdir(target) and any(
                    not n.startswith(".") for n in os.listdir(target)))
            else:
                wait_for("a temporary file", lambda: temps_in(folder))
            p.send_signal(sig)
            _, err = p.communicate(timeout=BOUND)
            what = "%s signal %d" % (kind, sig)
            check(p.returncode == -sig, "%s: died by %d, %s" % (what, p.returncode, err))
            check(not temps_in(folder), "%s: no temporary files" % what)
            check(not os.path.exists(target) or kind == "frames", "%s: no timeline" % what)
            if kind == "frames":
                names = sorted(os.listdir(target))
                check(names and names == frame_names(len(names), cycles_of(args)),
                      "%s: the frames before stay, without holes" % what)


@case
def stop_over_earlier(env):
    """A stop signal during a --frames run over an earlier set keeps the frames completed, in
    place of the earlier ones of those names, and the later earlier ones as they were; the
    earlier frames kept for a failure go with the temporary files."""
    for sig in (signal.SIGTERM, signal.SIGQUIT):
        folder = env.fresh("stop-earlier-%s" % sig.name)
        frames = os.path.join(folder, "frames")
        before = earlier_set(frames)
        p = subprocess.Popen([env.render, "--show", "--size", "64x48", "--cycles", "128",
                              "--frames", frames], stderr=subprocess.PIPE,
                             preexec_fn=limited(resource.RLIM_INFINITY))
        wait_for("a replaced frame", lambda: temps_in(frames) and
                 read(os.path.join(frames, "0001.png")) != before["0001.png"])
        p.send_signal(sig)
        _, err = p.communicate(timeout=BOUND)
        what = "%s over earlier frames" % sig.name
        check(p.returncode == -sig, "%s: died by %d, %s" % (what, p.returncode, err))
        check(not temps_in(folder, frames), "%s: no temporary files or folders" % what)
        names = sorted(os.listdir(frames))
        check(names == frame_names(len(names)) and len(names) >= 100, "%s: no holes" % what)
        for n in names:
            data = read(os.path.join(frames, n))
            check(looks_like("output", data), "%s: %s whole" % (what, n))
            if n in before and data == before[n]:
                later = [m for m in before if m > n]
                check(all(read(os.path.join(frames, m)) == before[m] for m in later),
                      "%s: after the first earlier frame left, all the later ones" % what)
                break


@case
def ignored_hangup(env):
    """Under nohup (SIGHUP ignored at start) a hangup during the run changes nothing: the run
    goes on to the end and the timeline is whole."""
    folder = env.fresh("nohup")
    target = os.path.join(folder, "timeline")
    p = subprocess.Popen(["nohup", env.render, "--show", "--size", "32x24", "--cycles", "40",
                          "--timeline", target], cwd=folder, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    wait_for("a temporary file", lambda: temps_in(folder) or p.poll() is not None)
    hups = 0
    while p.poll() is None:
        p.send_signal(signal.SIGHUP)
        hups += 1
        time.sleep(0.01)
    check(p.returncode == 0, "exit %d after %d hangups" % (p.returncode, hups))
    check(len(read(target).decode().splitlines()) == 79 * 40, "the timeline is whole")
    check(not temps_in(folder), "no temporary files")


@case
def shared_outputs(env):
    """Two outputs of one run that are one file, by any name (the same name, ./name, a link,
    a hard link, a name under '..', a frame of the run), are refused with one line before anything is
    written; different files, /dev/null twice and names beside the frames are fine."""
    folder = env.fresh("shared")
    frames = os.path.join(folder, "frames")
    old = os.path.join(folder, "old")
    write(old, b"old")
    os.symlink("old", os.path.join(folder, "link"))
    os.link(old, os.path.join(folder, "hard"))
    os.symlink("new", os.path.join(folder, "dangling"))
    os.makedirs(os.path.join(folder, "sub"))
    os.symlink("frames/0003.png", os.path.join(folder, "to-frame"))
    fig = ["--figure", "koch", "--size", "16x16"]
    show = ["--show", "--size", "8x8"]
    refused = [
        fig + ["--output", "new", "--trace", "new"],
        fig + ["--output", "old", "--trace", "./old"],
        fig + ["--output", "link", "--trace", "old"],
        fig + ["--output", "hard", "--trace", "old"],
        fig + ["--output", "dangling", "--trace", "sub/../new"],
        show + ["--trace", "new", "--timeline", folder + "//new"],
        show + ["--frames", "frames", "--timeline", "frames/0003.png"],
        show + ["--frames", "frames", "--timeline", "to-frame"],
        show + ["--frames", "frames", "--trace", "./frames/../frames/0078.png"],
        show + ["--frames", "frames", "--timeline", "frames"],
        show + ["--frames", "frames/", "--timeline", "frames//0001.png"],
        show + ["--cycles", "129", "--frames", "frames", "--timeline", "frames/10062.png"],
    ]
    for args in refused:
        for earlier in (False, True):
            if earlier:
                os.makedirs(frames)
                write(os.path.join(frames, "0003.png"), b"frame")
            before = sorted(os.listdir(folder))
            r = env.run(args, cwd=folder)
            what = " ".join(args) + (" over earlier frames" if earlier else "")
            check(r.returncode == 2, "%s: exit %d: %s" % (what, r.returncode, r.stderr))
            one_line(r, "same file" if "--frames" not in args else "frame")
            check(sorted(os.listdir(folder)) == before, "%s: nothing written" % what)
            check(read(old) == b"old", "%s: the old file kept" % what)
            if earlier:
                check(os.listdir(frames) == ["0003.png"], "%s: frames untouched" % what)
                shutil.rmtree(frames)
    accepted = [
        fig + ["--output", "a.png", "--trace", "a.txt"],
        fig + ["--output", "/dev/null", "--trace", "/dev/null"],
        show + ["--frames", "frames", "--timeline", "frames/timeline.txt"],
        show + ["--frames", "frames", "--timeline", "frames/0079.png"],
    ]
    for args in accepted:
        r = env.run(args, cwd=folder)
        check(r.returncode == 0, "%s: exit %d: %s" % (" ".join(args), r.returncode, r.stderr))


@case
def owners_kept(env):
    """A replaced file keeps its owner and group where the user may give them, and its mode:
    root keeps both; another user keeps a group of theirs, and gets their own otherwise."""
    folder = env.fresh("owners")
    os.chmod(folder, 0o777)
    nobody = ["setpriv", "--reuid=65534", "--regid=65534"]
    cases = [
        # (runs as, old owner, old group, old mode, owner after, group after)
        ([], 1234, 5678, 0o640, 1234, 5678),
        ([], 65534, 65534, 0o2755, 65534, 65534),
        (nobody + ["--groups=100"], 0, 100, 0o666, 65534, 100),
        (nobody + ["--groups=100"], 0, 0, 0o666, 65534, 65534),
        (nobody + ["--groups=100"], 65534, 100, 0o604, 65534, 100),
    ]
    for n, (runner, uid, gid, mode, want_uid, want_gid) in enumerate(cases):
        for kind, args in KINDS.items():
            path = os.path.join(folder, "%s-%d" % (kind, n))
            write(path, b"old")
            os.chown(path, uid, gid)
            os.chmod(path, mode)
            r = subprocess.run(runner + [env.render] + args + [path], capture_output=True,
                               timeout=BOUND)
            what = "%s as %s over %d:%d" % (kind, runner[:1] or ["root"], uid, gid)
            check(r.returncode == 0, "%s: %s" % (what, r.stderr))
            st = os.stat(path)
            check(looks_like(kind, read(path)), "%s: written whole" % what)
            check((st.st_uid, st.st_gid) == (want_uid, want_gid),
                  "%s: owner %d:%d, not %d:%d" % (what, st.st_uid, st.st_gid, want_uid, want_gid))
            check(stat.S_IMODE(st.st_mode) == mode, "%s: mode %o, not %o"
                  % (what, stat.S_IMODE(st.st_mode), mode))
    check(not temps_in(folder), "no temporary files")


def in_namespace(args):
    if os.path.isdir(args.work):
        shutil.rmtree(args.work)
    os.makedirs(args.work)
    # Room for whole show traces (22 MB each) and what a trace grows to before a signal.
    mount_tmpfs(args.work, "512m")
    try:
        global ENV
        ENV = Env(args.render, args.work)
        CASES[args.case](ENV)
    except Failure as e:
        print("FAILED:", e)
        return 1
    print("passed")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--render")
    parser.add_argument("--work")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    if args.case not in CASES:
        parser.error("unknown case")
    if os.environ.get("LUMISSA_RENDER_NS") == "1":
        return in_namespace(args)
    if os.geteuid() != 0 or not shutil.which("unshare"):
        print("needs root and unshare for a private mount namespace")
        return SKIP
    if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
        print("no private mount namespace here")
        return SKIP
    env = dict(os.environ, LUMISSA_RENDER_NS="1")
    cmd = ["unshare", "-m", "--propagation", "private", sys.executable] + sys.argv
    return subprocess.run(cmd, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
