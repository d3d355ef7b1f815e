#!/usr/bin/env python3
"""Every text the three desktop programs draw is readable: at least 4.5:1
against what it is drawn on (3:1 from 24 px, or 18.66 px bold), in both
palettes and at text scales 1 and 1.5, never cut at the window's default
size, and the texts on one selection blue share one ink. Each program runs
under its own Xvfb and is driven through its screens; the toolkit's text
log (TOVUI_TEXT_LOG) gives every text of the frame on screen with its ink
and the colour under it as the surface holds them, compared here with the
exact bound (no rounding of the ratio).

    readable_text_test.py --quav P --tobra P --kbd P [--keep DIR] [-k quav]
"""

import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "testing"))
import suite_support as ss  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]

# Findings known and being mended in the programs themselves, by program and
# kind ("contrast", "cut" or "ink"): they are printed, not failed. Remove a row once
# its program's mend has landed; a row with nothing left to excuse is
# reported so it can go.
KNOWN = [
]

PALETTES = ("dark", "light")
SCALES = ("1", "1.5")
# The palettes' blues that mark a selection or a primary control (accent and
# its lighter partner): the texts on one of them share one ink.
MARKING_FILLS = {"dark": ("#3d7eff", "#5d8cff"), "light": ("#2f6fe8", "#4a78e0")}


def least_ratio(px, bold):
    return 3.0 if px >= 24 or (bold and px * 3 >= 56) else 4.5


def luminance(hexrgb):
    def lin(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    v = int(hexrgb[1:], 16)
    return 0.2126 * lin(v >> 16) + 0.7152 * lin((v >> 8) & 255) + 0.0722 * lin(v & 255)


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


class Run:
    """One program in one palette at one text scale, in its own world and X server."""

    def __init__(self, case, program, palette, scale, world_kw=None, size=(1280, 1024)):
        self.case, self.program, self.palette, self.scale = case, program, palette, scale
        self.w = case.world(**(world_kw or {}))
        self.xs = case.xsession(*size)
        self.text_log = self.w.path("logs", "text.log")
        self.findings = []

    def start(self, argv, cls, env=None):
        e = dict(self.w.env, TOVUI_THEME=self.palette, TOVUI_TEXT_SCALE=self.scale, TOVUI_TEXT_LOG=self.text_log)
        e.update(env or {})
        self.app = self.xs.launch(argv, env=e, png=self.w.path("shot.png"),
                                  stdout=subprocess.DEVNULL, stderr=open(self.w.path("logs", "stderr"), "wb"))
        self.wid = self.xs.wait_window(cls=cls)
        self.xs.xdotool("windowfocus", "--sync", self.wid, check=False)
        self.xs.settle(self.app)

    def key(self, *keys):
        self.xs.key(*keys)

    def type(self, text):
        self.xs.type(text)

    def click(self, x, y, button=1):
        self.xs.click(x, y, button=button, wid=self.wid)

    def resize(self, width, height):
        self.xs.window_size(self.wid, width, height)
        ss.wait_for(lambda: (lambda img: (img.width, img.height) == (width, height))(self.xs.frame(self.app)),
                    what="frame of %dx%d" % (width, height))

    def check(self, screen):
        """Checks every text of the frame on screen now."""
        png = self.xs.settle(self.app)
        name = "%s-%s-x%s-%s" % (self.program, self.palette, self.scale, screen)
        ss.keep_screenshot(png, name)
        texts = ss.wait_for(lambda: ss.text_log_frame(self.text_log), what="text log of " + name)
        if ss.ARGS.keep:
            pathlib.Path(ss.ARGS.keep, name + ".txt").write_text(
                "".join("%(ratio).2f\t%(ink)s\t%(bg)s\t%(px)d\t%(bold)d\t%(cut)s\t%(box)s\t%(text)s\n" % t
                        for t in texts), encoding="utf-8")
        for t in texts:
            need = least_ratio(t["px"], t["bold"])
            got = ratio(t["ink"], t["bg"])
            where = "%s %s x%s %s: %r" % (self.program, self.palette, self.scale, screen, t["text"])
            if got < need:
                self.findings.append(("contrast", "%s  %.2f:1 < %.1f (%s on %s, %d px%s)"
                                      % (where, got, need, t["ink"], t["bg"], t["px"], " bold" if t["bold"] else "")))
            if t["cut"] != "-":
                self.findings.append(("cut", "%s  %s at %s" % (where, t["cut"], t["box"])))
        for fill in MARKING_FILLS[self.palette]:
            inks = sorted({t["ink"] for t in texts if t["bg"] == fill})
            if len(inks) > 1:
                self.findings.append(("ink", "%s %s x%s %s: texts on %s in %d inks: %s"
                                      % (self.program, self.palette, self.scale, screen, fill, len(inks),
                                         " ".join(inks))))


# ---------------------------------------------------------------- programs
# Each drive function walks one program through its screens, checking each.

def drive_quav(run):
    sample = (ROOT / "orven" / "quav" / "data" / "sum-1-to-10.rpn").read_text(encoding="utf-8")
    run.w.write("data/orven/quav/sum-1-to-10.rpn", sample)
    run.start([ss.ARGS.quav, str(ROOT / "orven" / "quav" / "data" / "sum-1-to-10.rpn")], "orven-quav")
    run.w.toolkit_log.wait_toast("Sum 1 to 10 (12 steps)")
    run.check("program-loaded")
    run.type("12.5")
    run.check("typing")
    run.key("F2")
    run.check("f-shift")
    run.key("Escape", "F3")
    run.check("g-shift")
    run.key("Escape")
    # Samples whose statistics need every digit the card has room for.
    for y, x in (("1.5", "2.25"), ("3.75", "4.125"), ("2.5", "7.875")):
        run.type(y)
        run.key("Return")
        run.type(x)
        run.click(430, 348)  # the Σ+ key
    run.type("12.5")
    for tab in range(1, 5):
        run.key("ctrl+%d" % tab)
        run.check("tab%d" % tab)
    run.key("F1")
    run.check("browser")
    run.type("store")
    run.key("Return")
    run.check("register-prompt")
    run.key("Escape", "Escape")
    run.resize(400, 620)
    for tab in range(1, 5):
        run.key("ctrl+%d" % tab)
        run.check("compact-tab%d" % tab)


TOBRA_SECRET = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"
TOBRA_KEY = "Corr3ct-Horse-Battery"


def drive_tobra(run):
    run.w.fake("orven-checkpw", "exit 1\n")
    run.w.fake("xclip", stdin=True)
    run.w.fake("xsel", stdin=True)
    run.start([ss.ARGS.tobra], "orven-tobra")
    run.check("setup")
    for _ in range(2):
        run.type(TOBRA_KEY)
        run.key("Return")
    run.w.toolkit_log.wait_toast("Encrypted vault created", timeout=90)
    run.check("empty-list")
    uri = "otpauth://totp/ACME%%20Co:alice%%40example.org?secret=%s&issuer=ACME%%20Co" % TOBRA_SECRET
    for text in (uri, "otpauth://hotp/Counter?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&counter=0"):
        run.key("a")
        run.type(text)
        run.key("Return")
        run.w.toolkit_log.wait_toast("Parsed otpauth:// URI into form")
        run.check("form")
        run.key("ctrl+s")
        run.w.toolkit_log.wait_toast("Account saved")
    run.check("list")
    run.key("Down")
    run.check("list-second-selected")
    run.key("a")
    run.type("otpauth://hotp/x")
    run.key("Return")
    run.key("Tab", "Tab", "Tab", "ctrl+s")
    run.check("form-error")
    run.key("Escape")
    button = (680 - 2 * 10 - 3 * 8) // 4
    run.click(10 + 2 * (button + 8) + button // 2, 36 + 10 + 16)
    run.type("wrong")
    run.key("Return", "Return", "Return")
    run.check("change-key")
    run.key("Escape")
    run.resize(460, 520)
    run.check("compact-list")
    run.key("Return")
    run.check("compact-detail")
    run.key("Escape")
    run.resize(680, 520)
    run.key("Up", "d")  # the account with the long name
    run.check("delete")
    run.key("Escape", "l")
    run.w.toolkit_log.wait_toast("Vault locked", timeout=90)
    run.check("unlock")


KBD_FAKE = """case "$1" in -n) echo keyboard-de-nodeadkeys ;; esac
exit 0
"""


def drive_kbd(run):
    for name in ("setxkbmap", "fcitx5", "dbus-update-activation-environment", "systemctl"):
        run.w.fake(name)
    run.w.fake("fcitx5-remote", KBD_FAKE)
    run.w.write("config/orven/keyboard.conf", "LAYOUTS=us,de(nodeadkeys),fcitx5:mozc,fcitx5:hangul,latam,ru\n")
    run.w.write("data/fcitx5/inputmethod/hangul.conf", "[InputMethod]\nUniqueName=hangul\nName=Hangul\n")
    run.w.write("sysroot/.keep", "")
    run.start([ss.ARGS.kbd], "orven-kbd", env={"ORVEN_KBD_TEST_ROOT": run.w.path("sysroot")})
    run.check("start")
    run.type("ger")
    run.check("search")
    run.click(220, 196)   # the second active row
    run.check("active-selected")
    run.click(330, 69)    # backend: XKB
    run.check("backend-xkb")


class ReadableText(ss.SuiteCase):
    def sweep(self, program, drive, **world_kw):
        findings = []
        for palette in PALETTES:
            for scale in SCALES:
                run = Run(self, program, palette, scale, world_kw)
                drive(run)
                findings += run.findings
                run.xs.close()
        known = {kind for p, kind in KNOWN if p == program}
        new = []
        for kind, message in dict.fromkeys(findings):
            (print("known: " + message) if kind in known else new.append(message))
        for kind in sorted(known - {kind for kind, _ in findings}):
            print("%s: the known row (%r, %r) excuses nothing now: remove it" % (program, program, kind))
        self.assertEqual(new, [], "\n" + "\n".join(new))

    def test_quav(self):
        self.sweep("quav", drive_quav)

    def test_tobra(self):
        self.sweep("tobra", drive_tobra, isolated=True, tools=("sh", "cat"))

    def test_kbd(self):
        self.sweep("kbd", drive_kbd, isolated=True, tools=("sh", "ps", "grep"))


if __name__ == "__main__":
    ss.main("quav", "tobra", "kbd")
