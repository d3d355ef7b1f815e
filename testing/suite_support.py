"""Support for the suite's end-to-end and window tests.

Every test script imports it by path and runs under unittest:

    import pathlib, sys
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[N] / "testing"))
    import suite_support as ss

    class Window(ss.SuiteCase):
        def test_quit(self):
            w = self.world(fakes=("xclip",))            # private HOME, XDG_*, fakes first on PATH
            xs = self.xsession()                        # its own Xvfb (-noreset) on a free display
            app = xs.launch([ss.ARGS.quav], env=w.env, png=w.path("shot.png"))
            wid = xs.wait_window(cls="orven-quav")
            xs.key("ctrl+q")                            # xdotool; also type, click, move, windowsize
            img = ss.read_png(xs.screenshot(app))       # SIGUSR2 -> the last frame as PNG
            w.toolkit_log.wait_toast("Copied")          # toasts and events from TOVUI_LOG
            self.assertEqual(w.calls("xclip")[0].args, ["-selection", "clipboard"])

    if __name__ == "__main__":
        ss.main("quav")                                 # --quav PATH, then unittest's own options

CTest runs one case per test with `script.py --quav PATH -k test_quit` (or
`Class.test_name`). ARGS holds the program paths and `--keep DIR` (where
screenshots are copied, see keep_screenshot).
"""

import argparse
import ctypes
import ctypes.util
import errno
import functools
import os
import re
import pathlib
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib
from collections import namedtuple

DEFAULT_TIMEOUT = 30.0
# A program answers a screenshot request only between its callbacks; one busy
# with a slow step (the vault's key derivation in a sanitizer build) on a
# loaded machine can take longer than DEFAULT_TIMEOUT to get there.
FRAME_TIMEOUT = 120.0
HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parent
LSAN_SUPPRESSIONS = str(HERE / "lsan.supp")

# The programs' own variables and the caller's session: none of them may reach a test's program.
SCRUBBED_PREFIXES = ("ORVEN_", "VEYLA_", "TOVUI_", "TOBRA_", "VESK_", "XDG_", "DBUS_")
SCRUBBED = ("XAUTHORITY", "WAYLAND_DISPLAY", "DISPLAY", "LANGUAGE", "LC_ALL", "LC_MESSAGES")

ARGS = argparse.Namespace(keep=None)


class WaitTimeout(TimeoutError, AssertionError):
    """A condition that did not come true in time: a test failure, not an error."""


def wait_for(cond, timeout=DEFAULT_TIMEOUT, interval=0.05, what="condition"):
    """Polls cond() until it returns something truthy and returns that; raises WaitTimeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = cond()
        if value:
            return value
        if time.monotonic() > deadline:
            raise WaitTimeout("timed out waiting for " + what)
        time.sleep(interval)


def with_env(base, extra):
    """base updated by extra, where a None value removes the variable."""
    full = dict(base)
    for key, value in (extra or {}).items():
        if value is None:
            full.pop(key, None)
        else:
            full[key] = value
    return full


def clean_environ():
    """The caller's environment without the suite's variables or a session to reach."""
    env = {k: v for k, v in os.environ.items()
           if k not in SCRUBBED and not k.startswith(SCRUBBED_PREFIXES)}
    # Sanitizer builds: cairo-xlib and fontconfig keep process-lifetime caches;
    # the list of what was suppressed would end the standard error tests read.
    supp = "suppressions=" + LSAN_SUPPRESSIONS + ":print_suppressions=0"
    env["LSAN_OPTIONS"] = (env["LSAN_OPTIONS"] + ":" + supp) if env.get("LSAN_OPTIONS") else supp
    return env


# Runs "$@" with a 64 KiB tmpfs at $1 that holds a copy of $2, filled up when
# $4 is "full", then copies what the tmpfs holds to $3; the status is the
# command's (97: no tmpfs).
FULL_DISK_SCRIPT = r"""where=$1 stage=$2 after=$3 fill=$4
shift 4
{mount} -t tmpfs -o size=64k,mode=0755 tmpfs "$where" || exit 97
{cp} -a "$stage/." "$where/" || exit 97
[ "$fill" = full ] && {head} -c 1048576 /dev/zero > "$where/filler" 2>/dev/null
"$@"
status=$?
{rm} -f "$where/filler"
{cp} -a "$where/." "$after/"
exit $status
"""


def fill_up(path):
    """Writes zeros to the new file `path` until its file system is full."""
    with open(path, "xb", buffering=0) as f:
        try:
            while f.write(bytes(65536)):
                pass
        except OSError as e:
            if e.errno != errno.ENOSPC:
                raise


def files_below(top):
    """Every file below top: its path relative to top, and its bytes."""
    found = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, top)] = f.read()
    return found


# ---------------------------------------------------------------- private world

# Logs one record per call: name, arguments, and (with stdin) what it was given.
# Fields are split by \x1f, the input by \x1d, records end in \x1e and a newline.
FAKE_HEAD = r"""#!/bin/sh
rec=${0##*/}
us=$(printf '\037')
for a in "$@"; do rec="$rec$us$a"; done
"""
FAKE_STDIN = r"""in=$(CAT; printf x)
rec="$rec$(printf '\035')${in%x}"
"""
FAKE_LOG = r"""printf '%s\036\n' "$rec" >> "$SUITE_FAKE_LOG"
"""

Call = namedtuple("Call", "name args stdin")


class World:
    """A private HOME and XDG tree, fakes first on PATH, and the logs they and the toolkit write.

    world.env is a complete environment for the program (the caller's own, scrubbed of the
    suite's variables, plus the world's); add DISPLAY through XSession.launch. With
    isolated=True PATH holds only the fakes and the system tools named in `tools`.
    """

    def __init__(self, prefix="suite-", fakes=(), isolated=False, tools=()):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix=prefix))
        for d in ("home", "config", "data", "cache", "state", "bin", "tools", "logs"):
            (self.root / d).mkdir()
        self.runtime = self.root / "runtime"
        self.runtime.mkdir(mode=0o700)
        self.home, self.config, self.data = self.root / "home", self.root / "config", self.root / "data"
        self.bin, self.logs = self.root / "bin", self.root / "logs"
        self.fake_log = self.logs / "fakes.log"
        self.fake_log.touch()
        self.toolkit_log = ToolkitLog(self.logs / "tovui.log")
        path = str(self.bin) + ":" + str(self.root / "tools")
        if not isolated:
            path += ":" + os.environ.get("PATH", "/usr/bin:/bin")
        self.env = clean_environ()
        self.env.update({
            "HOME": str(self.home), "XDG_CONFIG_HOME": str(self.config), "XDG_DATA_HOME": str(self.data),
            "XDG_CACHE_HOME": str(self.root / "cache"), "XDG_STATE_HOME": str(self.root / "state"),
            "XDG_RUNTIME_DIR": str(self.runtime), "PATH": path, "LANG": "C.UTF-8",
            "TOVUI_LOG": str(self.toolkit_log.path), "SUITE_FAKE_LOG": str(self.fake_log),
            "ORVEN_NO_DBUS": "1", "ORVEN_NO_SIGNAL": "1",
        })
        for name in fakes:
            self.fake(name)
        for name in tools:
            self.tool(name)
        self.children = []

    def path(self, *parts):
        return str(self.root.joinpath(*parts))

    def write(self, rel, text, mode=None):
        """Writes a file below the world's root (parents made); returns its path."""
        p = self.root / rel
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(text) if isinstance(text, bytes) else p.write_text(text)
        if mode is not None:
            p.chmod(mode)
        return p

    def fake(self, name, script="", stdin=False):
        """A command on PATH that logs its call, then runs `script` (shell, with "$@")."""
        # The real cat by its path: an isolated PATH may not hold one.
        given = FAKE_STDIN.replace("CAT", shutil.which("cat", path="/usr/bin:/bin")) if stdin else ""
        text = FAKE_HEAD + given + FAKE_LOG + script
        self.write(pathlib.Path("bin") / name, text, 0o755)

    def remove_fake(self, name):
        (self.bin / name).unlink()

    def tool(self, name):
        """The real system tool `name`, reachable on an isolated PATH."""
        real = shutil.which(name, path="/usr/bin:/bin")
        if not real:
            raise RuntimeError("system tool missing: " + name)
        (self.root / "tools" / name).symlink_to(real)

    def calls(self, name=None):
        """The fakes' calls in order (only `name`'s when given)."""
        out = []
        for rec in self.fake_log.read_text(encoding="utf-8", errors="replace").split("\x1e\n"):
            if not rec:
                continue
            head, _, given = rec.partition("\x1d")
            words = head.split("\x1f")
            if name is None or words[0] == name:
                out.append(Call(words[0], words[1:], given if "\x1d" in rec else None))
        return out

    def clear_calls(self):
        self.fake_log.write_text("")

    def on_full_disk(self, where, files, argv, full=True):
        """A command that runs argv with a 64 KiB tmpfs at `where` holding `files`
        (relative path: bytes), full unless `full` is false, in a mount namespace of its
        own; and the folder that then receives what the tmpfs held at the end (the
        filler left out). Skips the test where no tmpfs can be mounted."""
        tools = {name: shutil.which(name, path="/usr/bin:/bin") for name in ("unshare", "mount", "cp", "head", "rm")}
        if not all(tools.values()):
            raise unittest.SkipTest("no unshare or mount")
        unshare = [tools["unshare"], "-m", "--propagation", "private"]
        probe = self.path("mount-probe")
        os.makedirs(probe)
        if subprocess.run(unshare + [tools["mount"], "-t", "tmpfs", "tmpfs", probe],
                          capture_output=True).returncode != 0:
            raise unittest.SkipTest("cannot mount a tmpfs (needs root)")
        stage, after = self.path("full-disk-stage"), self.path("full-disk-after")
        os.makedirs(stage)
        os.makedirs(after)
        for rel, data in files.items():
            self.write(os.path.join(stage, rel), data)
        script = FULL_DISK_SCRIPT.format(**{name: shlex.quote(path) for name, path in tools.items()})
        shell = shutil.which("sh", path="/usr/bin:/bin")
        return (unshare + [shell, "-c", script, "sh", str(where), stage, after, "full" if full else "room"] +
                [str(a) for a in argv], after)

    def run(self, argv, env=None, timeout=60, **kw):
        """Runs a command without X in the world's environment (subprocess.run, text mode);
        env adds variables to it, or with None removes them."""
        full = with_env(self.env, env)
        kw.setdefault("stdin", subprocess.DEVNULL)
        kw.setdefault("capture_output", True)
        kw.setdefault("text", True)
        return subprocess.run([str(a) for a in argv], env=full, timeout=timeout, **kw)

    def start(self, argv, env=None, **kw):
        """Starts a command without X; it is killed when the world closes."""
        full = with_env(self.env, env)
        kw.setdefault("stdin", subprocess.DEVNULL)
        proc = subprocess.Popen([str(a) for a in argv], env=full, **kw)
        self.children.append(proc)
        return proc

    def close(self):
        for proc in self.children:
            stop_process(proc)
        if os.environ.get("SUITE_KEEP"):
            print("kept", self.root, file=sys.stderr)
        else:
            shutil.rmtree(self.root, ignore_errors=True)


class ToolkitLog:
    """The toolkit's event log (TOVUI_LOG): one tab-separated line per event, its kind first."""

    def __init__(self, path):
        self.path = pathlib.Path(path)
        self.start = 0

    def lines(self):
        try:
            return self.path.read_text(encoding="utf-8", errors="replace").splitlines()
        except FileNotFoundError:
            return []

    def events(self, kind, since_mark=True):
        """Fields after the kind of every `kind` event (since the last mark)."""
        lines = self.lines()[self.start if since_mark else 0:]
        return [l.split("\t")[1:] for l in lines if l.split("\t")[0] == kind]

    def toasts(self, since_mark=True):
        return [e[-1] for e in self.events("toast", since_mark)]

    def mark(self):
        """Later look-ups see only the events logged from now on."""
        self.start = len(self.lines())

    def wait_event(self, kind, pred=lambda fields: True, timeout=DEFAULT_TIMEOUT):
        return wait_for(lambda: [e for e in self.events(kind) if pred(e)], timeout,
                        what="%s event (have %r)" % (kind, self.events(kind)))

    def wait_toast(self, text, timeout=DEFAULT_TIMEOUT, mark=True):
        wait_for(lambda: text in self.toasts(), timeout, what="toast %r (have %r)" % (text, self.toasts()))
        if mark:
            self.mark()


def stop_process(proc, grace=5):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# ---------------------------------------------------------------- X session

class App:
    """A program started in an X session."""

    def __init__(self, proc, png=None):
        self.proc, self.png, self.pid = proc, png, proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=DEFAULT_TIMEOUT):
        return self.proc.wait(timeout=timeout)

    def stop(self):
        stop_process(self.proc)


class XSession:
    """Its own Xvfb on a free display (-displayfd), started with -noreset: without it the
    server resets when its last client leaves, and root-window properties a helper set and
    keys bound for good (Keymap) vanish.
    xs.env is clean_environ() plus DISPLAY. Leaving stops every launched program and Xvfb."""

    def __init__(self, width=1280, height=1024, depth=24, timeout=DEFAULT_TIMEOUT):
        self.width, self.height, self.depth = width, height, depth
        self.timeout = timeout
        self.xvfb = None
        self.display = None
        self.apps = []
        self.env = None

    def start(self):
        if not shutil.which("Xvfb"):
            raise RuntimeError("Xvfb is not installed")
        rfd, wfd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "%dx%dx%d" % (self.width, self.height, self.depth),
             "-nolisten", "tcp", "-noreset", "+extension", "RANDR"],
            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(wfd)
        data = b""
        deadline = time.monotonic() + self.timeout
        try:
            while not data.endswith(b"\n"):
                if time.monotonic() > deadline or self.xvfb.poll() is not None:
                    raise RuntimeError("Xvfb did not start")
                ready, _, _ = select.select([rfd], [], [], 0.5)
                if ready:
                    chunk = os.read(rfd, 64)
                    if not chunk:
                        break
                    data += chunk
        finally:
            os.close(rfd)
        if not data.strip():
            self.close()
            raise RuntimeError("Xvfb did not report its display")
        self.display = ":" + data.decode().strip()
        self.env = clean_environ()
        self.env["DISPLAY"] = self.display
        wait_for(self._xdotool_ok, self.timeout, what="X server " + self.display)
        return self

    def _xdotool_ok(self):
        return subprocess.run(["xdotool", "getmouselocation"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def close(self):
        for app in self.apps:
            app.stop()
        self.apps = []
        if self.xvfb:
            stop_process(self.xvfb, grace=10)
        self.xvfb = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()
        return False

    # -- programs
    def launch(self, argv, env=None, png=None, stdout=None, stderr=None, cwd=None):
        """Starts argv with xs.env plus env (a world's env, or a few variables); png names the
        file the toolkit writes a frame to on SIGUSR2 (TOVUI_DUMP_PNG)."""
        full = with_env(self.env, env)
        full["DISPLAY"] = self.display
        if png:
            full["TOVUI_DUMP_PNG"] = str(png)
        proc = subprocess.Popen([str(a) for a in argv], env=full, stdout=stdout, stderr=stderr, cwd=cwd,
                                stdin=subprocess.DEVNULL)
        app = App(proc, full.get("TOVUI_DUMP_PNG"))
        self.apps.append(app)
        return app

    def run(self, argv, env=None, timeout=DEFAULT_TIMEOUT, **kw):
        """Runs a command in the session to completion (subprocess.run)."""
        full = with_env(self.env, env)
        return subprocess.run(argv, env=full, timeout=timeout, **kw)

    def set_clipboard(self, data, loops=None):
        """Puts data (bytes or text) on the CLIPBOARD through xclip, answering `loops` requests
        (else until replaced), and returns once xclip owns it: xclip claims the selection in a
        child after the command has returned, so a paste sent at once could find it unowned."""
        before = selection_owner(self.display, "CLIPBOARD")
        argv = ["xclip", "-selection", "clipboard", "-i"] + (["-loops", str(loops)] if loops else [])
        # Its output stays unpiped: the child that serves the clipboard keeps
        # it open, and reading it to the end would wait for that child.
        r = self.run(argv, input=data.encode() if isinstance(data, str) else data, stdout=subprocess.DEVNULL)
        if r.returncode != 0:
            raise RuntimeError("xclip failed with status %d" % r.returncode)
        wait_for(lambda: selection_owner(self.display, "CLIPBOARD") not in (0, before), timeout=self.timeout,
                 what="xclip to own the clipboard")

    # -- xdotool
    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, timeout=self.timeout)
        if check and r.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (" ".join(map(str, args)), r.stderr.strip()))
        return r.stdout

    def find_windows(self, name=None, cls=None):
        if cls is not None:
            out = self.xdotool("search", "--classname", "^%s$" % cls, check=False)
        else:
            out = self.xdotool("search", "--name", name, check=False)
        return [int(w) for w in out.split()]

    def wait_window(self, name=None, cls=None, timeout=None, visible=True):
        """Window id of the first window whose class (cls) or title (name, a regex) matches."""
        if name is None and cls is None:
            raise ValueError("wait_window needs name or cls")
        args = ["search"] + (["--onlyvisible"] if visible else [])
        args += ["--classname", "^%s$" % cls] if cls is not None else ["--name", name]

        def found():
            out = self.xdotool(*args, check=False).split()
            return int(out[0]) if out else None
        return wait_for(found, timeout or self.timeout, what="window %s" % (cls or name))

    def window_name(self, wid):
        return self.xdotool("getwindowname", wid, check=False).rstrip("\n")

    def window_size(self, wid, width, height):
        self.xdotool("windowsize", wid, width, height)

    def min_size(self, wid):
        """The minimum size a window asks of a window manager (WM_NORMAL_HINTS), or None."""
        r = subprocess.run(["xprop", "-id", str(wid), "WM_NORMAL_HINTS"], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True, timeout=self.timeout)
        m = re.search(r"program specified minimum size: (\d+) by (\d+)", r.stdout)
        return (int(m.group(1)), int(m.group(2))) if m else None

    def key(self, *keys, delay_ms=30):
        """xdotool key: names like "ctrl+q", "Return", "ISO_Left_Tab", "shift+a", "KP_Separator".
        A key the keymap lacks is bound for good first (see Keymap), so xdotool never binds
        it for one press only."""
        bind_keys(self.display, keys)
        self.xdotool("key", "--delay", delay_ms, *keys)

    def type(self, text, delay_ms=20):
        """Types text; characters beyond ASCII go through type_unicode."""
        if any(ord(c) > 0x7e for c in text):
            self.type_unicode(text, max(delay_ms, 30))
        else:
            self.xdotool("type", "--delay", delay_ms, text)

    def move(self, x, y, wid=None):
        if wid is not None:
            self.xdotool("mousemove", "--window", wid, x, y)
        else:
            self.xdotool("mousemove", x, y)

    def click(self, x=None, y=None, button=1, wid=None):
        """Clicks at window coordinates when wid is given, else at screen coordinates."""
        if x is not None:
            self.move(x, y, wid)
        self.xdotool("click", button)

    def type_unicode(self, text, delay_ms=30):
        """Types any characters, also ones missing from the keymap, without xdotool's race:
        each gets a keycode bound for good (see Keymap), pressed through XTEST without
        modifiers ("A" arrives with state 0)."""
        type_unicode(self.display, text, delay_ms)

    def close_window(self, wid):
        """Asks the window to close as a window manager would (WM_DELETE_WINDOW)."""
        send_wm_delete(self.display, wid)

    # -- frames
    def screenshot(self, app, timeout=None):
        """Asks app (launched with png=...) for its last frame via SIGUSR2; returns the PNG path.
        The toolkit answers from its idle loop, so the frame shows every event sent before.
        One request only: a second one, answered after this returns, would answer the next
        screenshot before the program has read the events sent in between."""
        if not app.png:
            raise ValueError("the app was launched without png=")
        try:
            os.unlink(app.png)
        except FileNotFoundError:
            pass
        os.kill(app.pid, signal.SIGUSR2)
        wait_for(lambda: os.path.exists(app.png), timeout or max(self.timeout, FRAME_TIMEOUT),
                 what="screenshot " + app.png)
        return app.png

    def settle(self, app, timeout=None):
        """Returns once app has handled everything sent before: the second request comes
        after its loop has drained the events queued with the first."""
        self.screenshot(app, timeout)
        return self.screenshot(app, timeout)

    def frame(self, app, timeout=None):
        """The app's last frame, decoded."""
        return read_png(self.screenshot(app, timeout))


TextFrame = namedtuple("TextFrame", "width height texts hits")
Text = namedtuple("Text", "ratio ink bg px bold cut box text")
Hit = namedtuple("Hit", "kind index box")


def last_text_frame(path):
    """The last complete frame of a toolkit text log (TOVUI_TEXT_LOG) as a TextFrame, or None
    before the first. Boxes are (x, y, w, h); a text's cut is "-", "ellipsized" or "clipped"."""
    try:
        lines = pathlib.Path(path).read_text(encoding="utf-8", errors="replace").splitlines()
    except FileNotFoundError:
        return None
    end = max((i for i, line in enumerate(lines) if line == "end"), default=None)
    if end is None:
        return None
    start = max(i for i in range(end) if lines[i].startswith("frame\t"))
    _, width, height = lines[start].split("\t")
    texts, hits = [], []
    for line in lines[start + 1:end]:
        f = line.split("\t", 8)
        if f[0] == "text" and len(f) == 9:
            texts.append(Text(float(f[1]), f[2], f[3], int(f[4]), f[5] == "1", f[6],
                              tuple(int(n) for n in f[7].split(",")), f[8]))
        elif f[0] == "hit" and len(f) == 4:
            hits.append(Hit(int(f[1]), int(f[2]), tuple(int(n) for n in f[3].split(","))))
    return TextFrame(int(width), int(height), texts, hits)


def keep_screenshot(png_path, name):
    """Copies a screenshot to the --keep folder (when given) as NAME.png, for a person to look at."""
    if ARGS.keep:
        os.makedirs(ARGS.keep, exist_ok=True)
        shutil.copy(png_path, os.path.join(ARGS.keep, name + ".png"))


_BOUND_BY_US = {}  # display -> keycodes bound here, oldest first
_LAST_PRESS = {}  # (display, keycode) -> monotonic time of its last press
REBIND_GRACE_S = 1.0
# The program learns of a new binding through a notify event and its own look-up; a press
# sent at once can be read under the old, empty binding.
FRESH_BINDING_PAUSE_S = 0.3
SPECIAL_KEYSYMS = {"\n": 0xff0d, "\r": 0xff0d, "\t": 0xff09, "\b": 0xff08}
# xdotool's names of modifiers, which are not keysym names.
XDOTOOL_MODIFIERS = {"alt": "Alt_L", "ctrl": "Control_L", "control": "Control_L", "meta": "Meta_L",
                     "super": "Super_L", "shift": "Shift_L"}


# Loaded once: find_library runs ldconfig on every call, and key() would pay for it on
# every press.
@functools.lru_cache(maxsize=None)
def _xlib():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    return x11


@functools.lru_cache(maxsize=None)
def _xtst():
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return xtst


def selection_owner(display, selection):
    """The window that owns the selection now, 0 for none."""
    x11 = _xlib()
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display)
    try:
        return x11.XGetSelectionOwner(dpy, x11.XInternAtom(dpy, selection.encode(), 0))
    finally:
        x11.XCloseDisplay(dpy)


def keysym_named(name):
    """The keysym of an xdotool key name ("q", "Return", "KP_Separator", "ctrl")."""
    keysym = _xlib().XStringToKeysym(XDOTOOL_MODIFIERS.get(name.lower(), name).encode())
    if not keysym:
        raise ValueError("no key named %r" % name)
    return keysym


def keysym_of_char(ch):
    cp = ord(ch)
    if ch in SPECIAL_KEYSYMS:
        return SPECIAL_KEYSYMS[ch]
    if 0x20 <= cp <= 0x7e or 0xa0 <= cp <= 0xff:
        return cp
    return 0x01000000 + cp


class Keymap:
    """A session's keyboard map, read and changed through a connection of its own.

    A keysym the map lacks gets a spare keycode of its own for good. xdotool binds one only
    for the moment of its key press and unbinds it at once; a program busy elsewhere then
    reads the key after the unbinding and sees no symbol. A session has about 19 spare
    keycodes; beyond that many distinct keysyms the oldest binding is reused after a grace
    second, which is best effort only. The bindings outlive the last client only on a
    server started with -noreset, as XSession starts Xvfb.
    """

    def __init__(self, display):
        self.display = display
        self.x11, self.xtst = _xlib(), _xtst()
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.fresh = False
        self._read()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.x11.XCloseDisplay(self.dpy)
        return False

    def _read(self):
        lo, hi, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        self.x11.XDisplayKeycodes(self.dpy, ctypes.byref(lo), ctypes.byref(hi))
        count = hi.value - lo.value + 1
        syms = self.x11.XGetKeyboardMapping(self.dpy, lo.value, count, ctypes.byref(per))
        self.unshifted, self.anywhere, self.spare = {}, set(), []
        for i in range(count):
            row = [syms[i * per.value + j] for j in range(per.value)]
            if not any(row):
                self.spare.append(lo.value + i)
            # XTEST presses a key without modifiers: only its first symbol counts.
            if row and row[0] and row[0] not in self.unshifted:
                self.unshifted[row[0]] = lo.value + i
            self.anywhere.update(s for s in row if s)
        self.x11.XFree(syms)

    def ensure(self, keysym):
        """Binds keysym unless some key gives it already (xdotool presses the modifiers it needs)."""
        if keysym not in self.anywhere:
            self._bind(keysym)

    def code_for(self, keysym, before_reuse=None):
        """A keycode that gives keysym without modifiers, bound for it if none does; before
        reusing an old binding, before_reuse() presses what has been planned so far."""
        code = self.unshifted.get(keysym)
        return code if code is not None else self._bind(keysym, before_reuse)

    def _bind(self, keysym, before_reuse=None):
        ours = _BOUND_BY_US.setdefault(self.display, [])
        if self.spare:
            code = self.spare.pop()
        elif ours:
            # Out of spare keycodes: rebind the one bound longest ago, once the program
            # has had time to read its last press under the old binding.
            if before_reuse:
                before_reuse()
            code = ours.pop(0)
            wait = _LAST_PRESS.get((self.display, code), 0) + REBIND_GRACE_S - time.monotonic()
            if wait > 0:
                time.sleep(wait)
        else:
            raise RuntimeError("no spare keycode left for keysym %#x" % keysym)
        ours.append(code)
        pair = (ctypes.c_ulong * 2)(keysym, keysym)
        self.x11.XChangeKeyboardMapping(self.dpy, code, 2, pair, 1)
        self.x11.XSync(self.dpy, 0)
        self._read()
        self.fresh = True
        return code

    def settle(self):
        """Gives the program time to learn of the bindings made since the last call."""
        if self.fresh:
            time.sleep(FRESH_BINDING_PAUSE_S)
            self.fresh = False

    def press(self, code, delay_ms):
        """Presses and releases a keycode through XTEST, without modifiers."""
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x11.XSync(self.dpy, 0)
        _LAST_PRESS[(self.display, code)] = time.monotonic()
        time.sleep(delay_ms / 1000.0)


def bind_keys(display, keys):
    """Binds every keysym of xdotool key names ("ctrl+q", "KP_Separator") that the keymap
    lacks, so that xdotool finds each in the map."""
    with Keymap(display) as keymap:
        for combo in keys:
            for name in combo.split("+"):
                keymap.ensure(keysym_named(name))
        keymap.settle()


def type_unicode(display, text, delay_ms=30):
    with Keymap(display) as keymap:
        plan = []

        def press_planned():
            keymap.settle()
            for code in plan:
                keymap.press(code, delay_ms)
            plan.clear()

        for ch in text:
            plan.append(keymap.code_for(keysym_of_char(ch), press_planned))
        press_planned()


def send_wm_delete(display, wid):
    """Sends a WM_DELETE_WINDOW client message to window wid through libX11."""
    x11 = _xlib()

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display)
    try:
        ev = XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = wid
        ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.l[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, wid, 0, 0, ctypes.byref(ev))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


# ---------------------------------------------------------------- PNG frames

class Png:
    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        """(r, g, b, a) at x, y."""
        row = self.rows[y]
        return tuple(row[x * 4: x * 4 + 4])


def near(rgb, want, tol=6):
    """Whether two colours differ by at most tol in every channel."""
    return all(abs(a - b) <= tol for a, b in zip(rgb[:3], want[:3]))


def read_png(path):
    """Decodes an 8-bit RGB/RGBA non-interlaced PNG (what cairo writes) into RGBA rows."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG: " + str(path))
    pos, idat, width = 8, b"", None
    while pos < len(data):
        length, ctype = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if ctype == b"IHDR":
            width, height, bitdepth, colortype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if bitdepth != 8 or colortype not in (2, 6) or interlace:
                raise ValueError("unsupported PNG format")
        elif ctype == b"IDAT":
            idat += body
        elif ctype == b"IEND":
            break
    bpp = 4 if colortype == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        ftype = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if ftype == 1:
                line[x] = (line[x] + a) & 0xff
            elif ftype == 2:
                line[x] = (line[x] + b) & 0xff
            elif ftype == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 0xff
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 0xff
        prev = line
        if bpp == 3:
            rgba = bytearray()
            for x in range(width):
                rgba += line[x * 3:x * 3 + 3] + b"\xff"
            rows.append(rgba)
        else:
            rows.append(line)
    return Png(width, height, rows)


# ---------------------------------------------------------------- runner

class SuiteCase(unittest.TestCase):
    """A test case whose worlds and X sessions end with the test."""

    def world(self, **kw):
        w = World(prefix=type(self).__name__.lower() + "-", **kw)
        self.addCleanup(w.close)
        return w

    def xsession(self, width=1280, height=1024):
        xs = XSession(width, height).start()
        self.addCleanup(xs.close)
        return xs


def main(*programs):
    """Reads `--NAME PATH` for each program (into ARGS.NAME) and `--keep DIR`, then runs unittest
    with the remaining arguments (`-k PATTERN`, `Class.test_name`, `-v`)."""
    ap = argparse.ArgumentParser(add_help=False)
    for name in programs:
        ap.add_argument("--" + name, required=True)
    ap.add_argument("--keep")
    known, rest = ap.parse_known_args()
    # Absolute, so that a test may run a program from any working directory.
    for name in programs:
        setattr(known, name, os.path.abspath(getattr(known, name)))
    vars(ARGS).update(vars(known))
    unittest.main(argv=[sys.argv[0]] + rest)
