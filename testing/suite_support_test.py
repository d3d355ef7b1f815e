#!/usr/bin/env python3
"""The test support's own checks: fakes and their call log, the toolkit log, screenshot
requests, and keys pressed in an X session of its own."""
import ctypes
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import suite_support as ss  # noqa: E402


class Fakes(ss.SuiteCase):
    def test_calls_keep_every_argument(self):
        w = self.world(fakes=("setxkbmap",), isolated=True, tools=("sh",))
        w.fake("xclip", stdin=True, script="exit 3\n")
        self.assertEqual(w.run(["setxkbmap", "-layout", "us,de", "", "two words", "a\nb"]).returncode, 0)
        r = w.run(["sh", "-c", "printf 'secret\\n\\n' | xclip -i"])
        self.assertEqual(r.returncode, 3)
        self.assertEqual(w.calls(), [ss.Call("setxkbmap", ["-layout", "us,de", "", "two words", "a\nb"], None),
                                     ss.Call("xclip", ["-i"], "secret\n\n")])
        self.assertEqual([c.name for c in w.calls("xclip")], ["xclip"])
        self.assertNotEqual(w.run(["sh", "-c", "command -v ls"]).returncode, 0,
                         "an isolated PATH has only fakes and tools")
        self.assertEqual(w.env["HOME"], str(w.home))
        self.assertFalse(any(k.startswith("DBUS_") for k in w.env))
        r = w.run(["sh", "-c", 'echo "${ORVEN_NO_DBUS-unset} $LANG"'], env={"ORVEN_NO_DBUS": None, "LANG": "C"})
        self.assertEqual(r.stdout, "unset C\n", "None removes a variable for one run")

    def test_toolkit_log_marks(self):
        w = self.world()
        log = w.toolkit_log
        log.path.write_text("toast\t2500\tSaved\ntitle\tX\n")
        log.wait_toast("Saved")
        self.assertEqual(log.toasts(), [])
        with open(log.path, "a") as f:
            f.write("toast\t800\tCopied\n")
        self.assertEqual(log.toasts(), ["Copied"])
        self.assertEqual(log.toasts(since_mark=False), ["Saved", "Copied"])
        with self.assertRaises(AssertionError):
            ss.wait_for(lambda: False, timeout=0.1)


# A program that counts its SIGUSR2 requests in $1 and, slow as one busy elsewhere, writes
# its frame to $2 three seconds after starting.
SLOW_PROGRAM = r"""
import os, signal, sys, time
signal.signal(signal.SIGUSR2, lambda *_: open(sys.argv[1], "a").write("request\n"))
print("ready", flush=True)
time.sleep(3)
open(sys.argv[2] + ".new", "wb").write(b"frame")
os.rename(sys.argv[2] + ".new", sys.argv[2])
time.sleep(600)
"""


class Screenshots(ss.SuiteCase):
    def test_one_request_per_screenshot(self):
        w = self.world()
        log, png = w.path("requests"), w.path("shot.png")
        proc = w.start([sys.executable, "-c", SLOW_PROGRAM, log, png], stdout=subprocess.PIPE, text=True)
        self.addCleanup(proc.stdout.close)
        self.assertEqual(proc.stdout.readline(), "ready\n")
        self.assertEqual(ss.XSession().screenshot(ss.App(proc, png)), png)
        # A second request would be answered after the screenshot returned, by a frame
        # drawn before the events of the next one.
        self.assertEqual(pathlib.Path(log).read_text(), "request\n")


class MappingChanges:
    """Counts a session's keymap changes as a client without XKB hears of them (MappingNotify)."""

    def __init__(self, case, display):
        x11 = self.x11 = ss._xlib()
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        # For the connections opened from here on, of this process only.
        x11.XkbIgnoreExtension(1)
        self.dpy = x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        case.addCleanup(self.close)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def take(self):
        self.x11.XSync(self.dpy, 0)
        event, count = (ctypes.c_long * 24)(), 0
        while self.x11.XPending(self.dpy):
            self.x11.XNextEvent(self.dpy, event)
            count += event[0] & 0xffffffff == 34  # MappingNotify
        return count


class Keys(ss.SuiteCase):
    def test_every_binding_lasts(self):
        xs = self.xsession()
        changes = MappingChanges(self, xs.display)

        def keymap():
            with ss.Keymap(xs.display) as keymap:
                return dict(keymap.unshifted), keymap.anywhere

        separator = ss.keysym_named("KP_Separator")
        self.assertFalse(separator in keymap()[1], "Xvfb's map has no KP_Separator")
        # The server's first XTEST key gives that device the map: a change of every key that binds nothing.
        xs.key("shift")
        rows = [(lambda: xs.key("KP_Separator"), 1),
                (lambda: xs.key("KP_4", "KP_Separator", "ctrl+KP_Separator"), 0),
                (lambda: xs.type("a\nB\tc~|\\"), 0),  # xdotool finds each in the map
                (lambda: xs.type("é"), 1),
                (lambda: xs.key("shift+a", "question", "ISO_Left_Tab", "KP_1"), 0)]
        for i, (press, bound) in enumerate(rows):
            before = keymap()[0]
            changes.take()
            press()
            # A one-press binding shows as changes that left no binding behind.
            self.assertEqual((changes.take(), len(keymap()[0]) - len(before)), (bound, bound), "row %d" % i)
        changes.close()
        self.assertTrue(separator in keymap()[1], "KP_Separator bound for good, after every client has left")

    def test_key_names(self):
        rows = [("q", 0x71), ("ctrl", 0xffe3), ("Shift", 0xffe1), ("super", 0xffeb), ("alt", 0xffe9),
                ("Return", 0xff0d), ("KP_Separator", 0xffac), ("1", 0x31)]
        for name, keysym in rows:
            self.assertEqual(ss.keysym_named(name), keysym, name)
        with self.assertRaisesRegex(ValueError, "no key named 'Kp_Sep'"):
            ss.keysym_named("Kp_Sep")


if __name__ == "__main__":
    ss.main()
