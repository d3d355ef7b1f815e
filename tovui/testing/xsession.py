"""Xvfb sessions for the suite's GUI tests.

Each test gets its own X server on a free display, so GUI tests run in
parallel safely. Import it by path from a test script:

    import pathlib, sys
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[N] / "tovui" / "testing"))
    import xsession

    with xsession.XSession() as xs:                 # starts Xvfb (-displayfd), sets xs.env["DISPLAY"]
        app = xs.launch([prog, "--flag"], env={"HOME": tmp},   # extra env on top of xs.env
                        png=tmp + "/shot.png")      # sets TOVUI_DUMP_PNG for screenshots
        wid = xs.wait_window(name="orven-quav")     # by class (default) or title; deadline 30 s
        xs.key("ctrl+q")                            # xdotool key; also xs.type("text"), xs.click(x, y)
        xs.type("Grüße")                            # non-ASCII goes through type_unicode: no xdotool race
        xs.close_window(wid)                        # WM_DELETE_WINDOW, as a window manager sends it
        xs.screenshot(app)                          # SIGUSR2 -> waits for the PNG; returns its path
        img = xsession.read_png(path); img.pixel(x, y) -> (r, g, b, a)
        xsession.wait_for(lambda: cond(), timeout=20, what="...")   # poll with a deadline
        status = app.wait(timeout=20)               # the program's exit status

XSession(width, height, depth) sizes the screen (default 1280x1024x24). The
session's environment (xs.env) carries DISPLAY and drops the caller's
XAUTHORITY and session-bus variables; the caller adds HOME / XDG_* of its
temp dirs. Leaving the `with` block stops every launched program and Xvfb.
Tests should still quit their programs through the program (a key) first
when they check what the program saves on exit.
"""

import os
import shutil
import signal
import struct
import subprocess
import time
import zlib

DEFAULT_TIMEOUT = 30.0
LSAN_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")


def wait_for(cond, timeout=DEFAULT_TIMEOUT, interval=0.05, what="condition"):
    """Polls cond() until it returns something truthy; raises TimeoutError after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = cond()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError("timed out waiting for " + what)
        time.sleep(interval)


class App:
    """A program started in the session."""

    def __init__(self, proc, png=None):
        self.proc = proc
        self.png = png
        self.pid = proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=DEFAULT_TIMEOUT):
        return self.proc.wait(timeout=timeout)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class XSession:
    def __init__(self, width=1280, height=1024, depth=24, timeout=DEFAULT_TIMEOUT):
        self.width, self.height, self.depth = width, height, depth
        self.timeout = timeout
        self.xvfb = None
        self.display = None
        self.apps = []
        self.env = None

    # -- lifecycle -------------------------------------------------------
    def start(self):
        if not shutil.which("Xvfb"):
            raise RuntimeError("Xvfb is not installed")
        rfd, wfd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0",
             "%dx%dx%d" % (self.width, self.height, self.depth),
             "-nolisten", "tcp", "-noreset", "+extension", "RANDR"],
            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(wfd)
        data = b""
        deadline = time.monotonic() + self.timeout
        try:
            while not data.endswith(b"\n"):
                if time.monotonic() > deadline or self.xvfb.poll() is not None:
                    raise RuntimeError("Xvfb did not start")
                import select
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
        env = dict(os.environ)
        for var in ("XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY",
                    "TOVUI_SCALE", "TOVUI_THEME", "TOVUI_LOG", "TOVUI_DUMP_PNG",
                    "TOVUI_FILE_DIALOG_REPLY", "TOVUI_TEXT_SCALE"):
            env.pop(var, None)
        env["DISPLAY"] = self.display
        # Sanitizer builds: cairo-xlib keeps per-display caches it never frees.
        supp = "suppressions=" + LSAN_SUPPRESSIONS
        env["LSAN_OPTIONS"] = (env["LSAN_OPTIONS"] + ":" + supp) if env.get("LSAN_OPTIONS") else supp
        self.env = env
        # The server answers once it has reported its display; xdotool confirms.
        wait_for(lambda: self._xdotool_ok(), self.timeout, what="X server " + self.display)
        return self

    def _xdotool_ok(self):
        r = subprocess.run(["xdotool", "getmouselocation"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return r.returncode == 0

    def close(self):
        for app in self.apps:
            app.stop()
        self.apps = []
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        self.xvfb = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()
        return False

    # -- programs --------------------------------------------------------
    def launch(self, argv, env=None, png=None, stdout=None, stderr=None, cwd=None):
        """Starts argv with the session environment plus env; png sets TOVUI_DUMP_PNG."""
        full = dict(self.env)
        if env:
            full.update(env)
        if png:
            full["TOVUI_DUMP_PNG"] = png
        proc = subprocess.Popen(argv, env=full, stdout=stdout, stderr=stderr, cwd=cwd,
                                stdin=subprocess.DEVNULL)
        app = App(proc, png or full.get("TOVUI_DUMP_PNG"))
        self.apps.append(app)
        return app

    def run(self, argv, env=None, timeout=DEFAULT_TIMEOUT, **kw):
        """Runs a command in the session to completion (subprocess.run)."""
        full = dict(self.env)
        if env:
            full.update(env)
        return subprocess.run(argv, env=full, timeout=timeout, **kw)

    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=self.timeout)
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
        args = ["search"]
        if visible:
            args.append("--onlyvisible")
        args += ["--classname", "^%s$" % cls] if cls is not None else ["--name", name]

        def found():
            out = self.xdotool(*args, check=False).split()
            return int(out[0]) if out else None
        return wait_for(found, timeout or self.timeout, what="window %s" % (cls or name))

    def window_name(self, wid):
        return self.xdotool("getwindowname", wid, check=False).rstrip("\n")

    def key(self, *keys, delay_ms=30):
        """xdotool key: names like "ctrl+q", "Return", "ISO_Left_Tab", "shift+a"."""
        self.xdotool("key", "--delay", delay_ms, *keys)

    def type(self, text, delay_ms=20):
        """Types text; text with characters beyond ASCII goes through type_unicode (see there)."""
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
        """Types any characters, also ones missing from the keymap, without xdotool's race.

        xdotool binds a missing character to a spare keycode only for the moment of its key
        press and unbinds it at once; a program busy elsewhere then reads the key after the
        unbinding and sees no symbol. This binds each character to its own spare keycode and
        leaves it bound, then presses it through XTEST (no modifiers: "A" arrives with state 0).
        A session has about 19 spare keycodes; beyond that many distinct characters the oldest
        binding is reused after a grace second, which is best effort only.
        """
        type_unicode(self.display, text, delay_ms)

    def close_window(self, wid):
        """Asks the window to close as a window manager would (WM_DELETE_WINDOW)."""
        send_wm_delete(self.display, wid)

    def screenshot(self, app, path=None, timeout=None):
        """Asks app (started with png=...) for its last frame via SIGUSR2; returns the PNG path."""
        target = path or app.png
        if not target:
            raise ValueError("the app was launched without png=")
        if path and path != app.png:
            raise ValueError("the PNG path is fixed at launch (png=)")
        try:
            os.unlink(target)
        except FileNotFoundError:
            pass
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            os.kill(app.pid, signal.SIGUSR2)
            try:
                wait_for(lambda: os.path.exists(target), min(2.0, max(0.1, deadline - time.monotonic())),
                         what="screenshot " + target)
                return target
            except TimeoutError:
                if time.monotonic() > deadline:
                    raise


_BOUND_BY_US = {}  # display -> keycodes type_unicode has bound, oldest first
_LAST_PRESS = {}  # (display, keycode) -> monotonic time of its last press
REBIND_GRACE_S = 1.0
SPECIAL_KEYSYMS = {"\n": 0xff0d, "\r": 0xff0d, "\t": 0xff09, "\b": 0xff08}


def _xlib():
    import ctypes
    import ctypes.util

    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    return x11


def type_unicode(display, text, delay_ms=30):
    import ctypes
    import ctypes.util

    x11 = _xlib()
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display)
    try:
        lo, hi = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(dpy, ctypes.byref(lo), ctypes.byref(hi))
        count = hi.value - lo.value + 1
        per = ctypes.c_int()
        syms = x11.XGetKeyboardMapping(dpy, lo.value, count, ctypes.byref(per))
        bound, spare = {}, []
        for i in range(count):
            row = [syms[i * per.value + j] for j in range(per.value)]
            if not any(row):
                spare.append(lo.value + i)
            # Only unshifted symbols: a key is pressed without modifiers.
            if row and row[0] and row[0] not in bound:
                bound[row[0]] = lo.value + i
        x11.XFree(syms)
        plan = []
        fresh = [False]

        def press_planned():
            if fresh[0]:
                # The program learns of a new binding through a notify event and its own
                # look-up; a press sent at once can be read under the old, empty binding.
                time.sleep(0.3)
                fresh[0] = False
            for code in plan:
                xtst.XTestFakeKeyEvent(dpy, code, 1, 0)
                xtst.XTestFakeKeyEvent(dpy, code, 0, 0)
                x11.XSync(dpy, 0)
                _LAST_PRESS[(display, code)] = time.monotonic()
                time.sleep(delay_ms / 1000.0)
            plan.clear()

        for ch in text:
            cp = ord(ch)
            if ch in SPECIAL_KEYSYMS:
                keysym = SPECIAL_KEYSYMS[ch]
            elif 0x20 <= cp <= 0x7e or 0xa0 <= cp <= 0xff:
                keysym = cp
            else:
                keysym = 0x01000000 + cp
            code = bound.get(keysym)
            if code is None:
                ours = _BOUND_BY_US.setdefault(display, [])
                if spare:
                    code = spare.pop()
                elif ours:
                    # Out of spare keycodes: rebind the one bound longest ago, once the program
                    # has had time to read its last press under the old binding.
                    press_planned()
                    code = ours.pop(0)
                    bound = {k: c for k, c in bound.items() if c != code}
                    wait = _LAST_PRESS.get((display, code), 0) + REBIND_GRACE_S - time.monotonic()
                    if wait > 0:
                        time.sleep(wait)
                else:
                    raise RuntimeError("no spare keycode left for %r" % ch)
                ours.append(code)
                pair = (ctypes.c_ulong * 2)(keysym, keysym)
                x11.XChangeKeyboardMapping(dpy, code, 2, pair, 1)
                x11.XSync(dpy, 0)
                bound[keysym] = code
                fresh[0] = True
            plan.append(code)
        press_planned()
    finally:
        x11.XCloseDisplay(dpy)


def send_wm_delete(display, wid):
    """Sends a WM_DELETE_WINDOW client message to window wid through libX11 (ctypes)."""
    import ctypes
    import ctypes.util

    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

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


class Png:
    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        """(r, g, b, a) at x, y."""
        row = self.rows[y]
        return tuple(row[x * 4: x * 4 + 4])


def read_png(path):
    """Decodes an 8-bit RGB/RGBA non-interlaced PNG (what cairo writes) into RGBA rows."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG: " + path)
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
