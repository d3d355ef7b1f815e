#!/usr/bin/env python3
"""End-to-end tests of the toolkit: the demo window under its own Xvfb, driven by xdotool.

    e2e_test.py --demo PATH [--keep DIR] [-k CASE]
"""
import os
import pathlib
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "testing"))
import suite_support as ss  # noqa: E402
from suite_support import near, wait_for  # noqa: E402

DARK_BG = (0x1e, 0x1f, 0x24)
LIGHT_BG = (0xf4, 0xf5, 0xf7)
DARK_TOOLBAR = (0x2b, 0x2c, 0x33)


class Fixture:
    """The demo in a private world; its own log of callbacks beside the toolkit's."""

    def __init__(self, xs, world, demo):
        self.xs, self.w, self.demo = xs, world, demo
        self.tmp = world.root
        self.log = self.tmp / "demo.log"
        self.tovui_log = world.toolkit_log.path
        self.png = self.tmp / "shot.png"
        self.env = dict(world.env, LANG="C", LANGUAGE="")

    def launch(self, *args, env=None, wait=True):
        full = dict(self.env)
        full.update(env or {})
        app = self.xs.launch([self.demo, "--log", str(self.log)] + list(args), env=full, png=str(self.png))
        if not wait:
            return app
        self.wid = self.xs.wait_window(cls="tovui-demo")
        wait_for(lambda: "ready" in self.lines(), what="demo ready")
        return app

    def lines(self, path=None):
        p = path or self.log
        try:
            return p.read_text(encoding="utf-8").splitlines()
        except FileNotFoundError:
            return []

    def fields(self, prefix, path=None):
        return [l.split("\t") for l in self.lines(path) if l.split("\t")[0] == prefix]

    def wait_line(self, pred, what, path=None, timeout=30):
        return wait_for(lambda: [f for f in (l.split("\t") for l in self.lines(path)) if pred(f)], timeout,
                        what=what)

    def quit(self, app, status=0):
        self.xs.key("ctrl+q")
        got = app.wait(timeout=30)
        check(got == status, "exit status %r, want %r" % (got, status))

    def shot(self, app):
        return self.xs.frame(app)


def check(cond, message):
    if not cond:
        raise AssertionError(message)


# ---------------------------------------------------------------- cases

def case_lifecycle(f):
    # Quit from inside a timer callback with a status.
    app = f.launch("--quit-in-timer", "7", wait=False)
    check(app.wait(timeout=30) == 7, "status of tovui_quit(7)")
    check(["quit", "7"] in f.fields("quit", f.tovui_log), "quit logged")
    check(["exit", "7"] in f.fields("exit"), "tovui_run returned 7")

    # Window properties, then a window-manager close without and with consent.
    f.log.unlink()
    app = f.launch("--no-close")
    check(f.xs.window_name(f.wid) == "tovui demo", "title")
    pid = f.xs.xdotool("getwindowpid", f.wid).strip()
    check(pid == str(app.pid), "_NET_WM_PID %s vs %s" % (pid, app.pid))
    f.xs.close_window(f.wid)
    f.wait_line(lambda l: l[0] == "close", "close handler")
    time.sleep(0.3)
    check(app.running(), "window refused to close but the loop ended")
    f.quit(app, 0)

    f.log.unlink()
    app = f.launch()
    f.xs.close_window(f.wid)
    check(app.wait(timeout=30) == 0, "close ends the loop with 0")
    check(f.fields("close"), "close handler called")

    # No close handler: a close request ends the loop too.
    f.log.unlink()
    app = f.launch("--no-close-handler")
    f.xs.close_window(f.wid)
    check(app.wait(timeout=30) == 0, "close without a handler ends the loop with 0")

    # Fullscreen without a window manager takes the whole screen.
    f.log.unlink()
    app = f.launch("--fullscreen")
    img = f.shot(app)
    check((img.width, img.height) == (f.xs.width, f.xs.height), "fullscreen size %dx%d" % (img.width, img.height))
    f.quit(app)

    # A minimum size is asked of the window manager, and a smaller window grows to it; one larger than the
    # screen is kept within it.
    f.log.unlink()
    app = f.launch("--min-size", "900x700")
    check(f.xs.min_size(f.wid) == (900, 700), "minimum size hint %r" % (f.xs.min_size(f.wid),))
    f.wait_line(lambda l: l == ["resize", "900", "700"], "grown to the minimum size")
    f.quit(app)
    f.log.unlink()
    app = f.launch("--min-size", "%dx%d" % (f.xs.width + 50, 100))
    check(f.xs.min_size(f.wid) == (f.xs.width, 100), "minimum size within the screen %r" % (f.xs.min_size(f.wid),))
    f.quit(app)


def case_server_lost(f):
    app = f.launch()
    f.shot(app)      # painted, so the loop waits for events when the server goes
    time.sleep(0.3)
    f.xs.xvfb.kill()
    check(app.wait(timeout=30) == 1, "tovui_run returns 1 when the server goes away")
    check(["exit", "1"] in f.fields("exit"), "the program got control back: %r" % f.lines())


def case_timer(f):
    app = f.launch("--timer-test")
    f.wait_line(lambda l: l[0] == "stopped", "timer stopped from its own callback")
    time.sleep(0.5)  # nothing may tick after the stop
    check(len(f.fields("tickA")) == 1, "replaced timer ticked again: %r" % f.fields("tickA"))
    check(len(f.fields("tickB")) == 3, "stopped timer kept ticking: %r" % f.fields("tickB"))
    f.quit(app)


def toast_visible(img):
    # The pill is light (text colour) on the dark background, centred near the bottom.
    return any(not near(img.pixel(img.width // 2, y), DARK_BG, 30) for y in range(img.height - 60, img.height - 24))


def case_toast(f):
    app = f.launch("--toast-ms", "2500")
    f.xs.key("F5")
    shown_at = time.monotonic()
    f.wait_line(lambda l: l[:2] == ["toast", "2500"], "toast logged", f.tovui_log)
    wait_for(lambda: toast_visible(f.shot(app)), what="toast painted")
    # No input from here on: only the expiry may repaint the window.
    wait_for(lambda: not toast_visible(f.shot(app)), timeout=30, interval=0.2, what="toast expired")
    check(time.monotonic() - shown_at > 2.0, "toast left too early")
    f.quit(app)


def case_keys(f):
    app = f.launch()
    f.xs.key("shift+q", "ctrl+a", "shift+Tab", "ISO_Left_Tab", "Tab", "Return", "KP_Enter")
    f.xs.type_unicode("é€ж")
    f.xs.key("x")
    f.wait_line(lambda l: l[:2] == ["key", "0x78"], "last key")
    keys = [l[1:] for l in f.fields("key") if l[1] not in ("0xffe1", "0xffe2", "0xffe3", "0xffe4")]
    texts = [k[2] for k in keys]
    check(keys[0] == ["0x51", "1", "Q"], "Shift+q: %r" % keys[0])
    check(keys[1][0] == "0x61" and int(keys[1][1]) & 4 and keys[1][2] == "", "Control+a: %r" % keys[1])
    check(keys[2][0] == "0xfe20" and int(keys[2][1]) & 1 and keys[2][2] == "", "Shift+Tab: %r" % keys[2])
    check(keys[3][0] == "0xfe20", "ISO_Left_Tab: %r" % keys[3])
    check(keys[4] == ["0xff09", "0", ""], "Tab types no text: %r" % keys[4])
    check(keys[5] == ["0xff0d", "0", ""], "Return: %r" % keys[5])
    check(keys[6][0] == "0xff8d" and keys[6][2] == "", "KP_Enter: %r" % keys[6])
    check(texts[7:10] == ["é", "€", "ж"], "non-ASCII text: %r" % texts[7:10])
    f.quit(app)


def case_pointer(f):
    app = f.launch()
    f.xs.click(50, 63, wid=f.wid)                 # the "Plain" button
    f.xs.click(440, 580, wid=f.wid)               # the bottom area hit
    f.xs.click(300, 300, button=4, wid=f.wid)     # wheel up
    f.xs.click(300, 300, button=5, wid=f.wid)     # wheel down
    f.xs.click(60, 192, wid=f.wid)                # the toggle row
    f.wait_line(lambda l: l[0] == "ptr" and l[1] == "0" and l[5:] == ["hit 3:0"], "toggle click")
    ptr = [l[1:] for l in f.fields("ptr")]
    presses = [p for p in ptr if p[0] == "0"]
    check(presses[0] == ["0", "50", "63", "1", "hit 1:0"], "button hit: %r" % presses[0])
    check(presses[1][4] == "hit 9:0", "bottom hit: %r" % presses[1])
    check(["3", "300", "300", "4"] in [p[:4] for p in ptr], "wheel up as type 3")
    check(["4", "300", "300", "5"] in [p[:4] for p in ptr], "wheel down as type 4")
    check(["0", "300", "300", "4"] in [p[:4] for p in ptr], "wheel up as a button 4 press")
    check(["0", "300", "300", "5"] in [p[:4] for p in ptr], "wheel down as a button 5 press")
    check(["2", "50", "63", "1"] in ptr, "release")

    # A new size: on_resize, then a frame of that size.
    f.xs.xdotool("windowsize", f.wid, 600, 400)
    f.wait_line(lambda l: l == ["resize", "600", "400"], "on_resize")
    wait_for(lambda: (lambda img: (img.width, img.height) == (600, 400))(f.shot(app)), what="resized frame")
    f.quit(app)


def case_clipboard(f):
    app = f.launch("--clip-size", "5")
    f.xs.key("F4")
    f.wait_line(lambda l: l[0] == "clip", "clipboard read without owner")
    check(f.fields("clip")[0][1:] == ["0", ""], "no owner gives false: %r" % f.fields("clip"))
    owner = subprocess.Popen(["xclip", "-i", "-selection", "clipboard", "-quiet"], env=dict(f.xs.env),
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        owner.stdin.write("aé€b".encode())
        owner.stdin.close()
        wait_for(lambda: f.xs.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True).stdout
                 == "aé€b".encode(), what="xclip owns the clipboard")
        f.xs.key("F4")
        wait_for(lambda: len(f.fields("clip")) == 2, what="second clipboard read")
        # 5 bytes of room: 4 bytes of text, and "€" would be cut in half.
        check(f.fields("clip")[1][1:] == ["1", "aé"], "cut on a character: %r" % f.fields("clip")[1])
        check(all("aé" not in l for l in f.lines(f.tovui_log)), "clipboard text must not be logged")
    finally:
        owner.kill()
        owner.wait()
    # An owner that offers Latin-1 STRING only.
    owner = subprocess.Popen(["xclip", "-i", "-selection", "clipboard", "-quiet", "-t", "STRING"],
                             env=dict(f.xs.env), stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        owner.stdin.write(b"\xe9t")
        owner.stdin.close()
        wait_for(lambda: f.xs.run(["xclip", "-o", "-selection", "clipboard", "-t", "STRING"],
                                  capture_output=True).stdout == b"\xe9t", what="STRING owner")
        f.xs.key("F4")
        wait_for(lambda: len(f.fields("clip")) == 3, what="third clipboard read")
        check(f.fields("clip")[2][1:] == ["1", "ét"], "Latin-1 converted: %r" % f.fields("clip")[2])
        f.quit(app)
    finally:
        owner.kill()
        owner.wait()


def case_dialogs(f):
    root = f.tmp / "files"
    (root / "sub").mkdir(parents=True)
    for name in ("sub/prog.rpn", "notes.txt", "image.bin"):
        (root / name).write_text("x")
    app = f.launch("--dir", str(root))

    def file_results():
        return [l[1:] for l in f.fields("file")]

    f.xs.key("F2")
    f.wait_line(lambda l: l[:2] == ["dialog", "open"], "open dialog logged", f.tovui_log)
    f.xs.type("sub/prog.rpn")
    f.xs.key("Return")
    wait_for(lambda: file_results(), what="open completion")
    f.xs.key("F2")
    f.xs.key("Escape")
    wait_for(lambda: len(file_results()) == 2, what="cancel completion")
    f.xs.key("F3")
    f.xs.key("Return")                                       # the suggested name
    wait_for(lambda: len(file_results()) == 3, what="save completion")
    f.xs.key("F3")
    f.xs.key(*(["BackSpace"] * 8))
    f.xs.type("sub")
    f.xs.key("Return")                                       # a directory: entered, the name suggested again
    f.xs.key(*(["BackSpace"] * 8))
    f.xs.type("out")
    f.xs.key("Return")
    wait_for(lambda: len(file_results()) == 4, what="save in a sub-directory")
    f.xs.key("F3")
    f.xs.key("Escape")
    wait_for(lambda: len(file_results()) == 5, what="save cancelled")
    # Pointer: the third row ("..", "sub/", "notes.txt") selected by a click, opened by a second one.
    f.xs.key("F2")
    wait_for(lambda: len([l for l in f.fields("dialog", f.tovui_log) if l[1] == "open"]) == 3,
             what="third open dialog")
    f.xs.click(300, 213, wid=f.wid)
    time.sleep(0.3)
    check(len(file_results()) == 5, "one click only selects")
    f.xs.click(300, 213, wid=f.wid)
    wait_for(lambda: len(file_results()) == 6, what="second click opens")
    # Keys reach the program again once the dialog is gone.
    f.xs.key("x")
    f.wait_line(lambda l: l[:2] == ["key", "0x78"], "key after the dialog")
    time.sleep(0.3)
    got = file_results()
    want = [["1", str(root / "sub" / "prog.rpn")], ["0", "(null)"], ["1", str(root / "untitled.rpn")],
            ["1", str(root / "sub" / "out.rpn")], ["0", "(null)"], ["1", str(root / "notes.txt")]]
    check(got == want, "completions %r, want %r" % (got, want))
    keys_while_open = [l for l in f.fields("key") if l[1] in ("0xff1b", "0xff0d")]
    check(not keys_while_open, "dialog keys leaked to the program: %r" % keys_while_open)
    f.quit(app)

    # The automatic answer hook.
    f.log.unlink()
    app = f.launch("--dir", str(root), env={"TOVUI_FILE_DIALOG_REPLY": str(root / "notes.txt")})
    f.xs.key("F2")
    wait_for(lambda: file_results(), what="automatic answer")
    check(file_results() == [["1", str(root / "notes.txt")]], "auto reply %r" % file_results())
    f.quit(app)


def write_atomically(path, text):
    tmp = path.with_name(path.name + ".tmp")
    tmp.write_text(text)
    os.replace(tmp, path)


def case_theme(f):
    cfg = f.w.config / "orven"   # does not exist yet: created while the loop runs
    app = f.launch()
    check(near(f.shot(app).pixel(5, 300), DARK_BG), "dark palette by default")
    cfg.mkdir()
    write_atomically(cfg / "locale.conf", "language=de\n")
    f.wait_line(lambda l: l[0] == "theme", "on_theme after locale.conf")
    wait_for(lambda: f.xs.window_name(f.wid) == "tovui demo (theme 1)", what="retitled window")
    time.sleep(0.5)
    check(len(f.fields("theme")) == 1, "on_theme called once: %r" % f.fields("theme"))
    (cfg / "locale.conf").write_text("language=fr\n")    # in place: close-write
    wait_for(lambda: len(f.fields("theme")) == 2, what="second on_theme")
    write_atomically(cfg / "tovui-theme.conf", "palette=light\nslot27=#ff0000\n")
    wait_for(lambda: len(f.fields("theme")) == 3, what="on_theme after the theme file")
    wait_for(lambda: near(f.shot(app).pixel(5, 300), LIGHT_BG), what="light palette painted")
    time.sleep(0.3)
    check(len(f.fields("theme")) == 3, "one on_theme per change: %r" % f.fields("theme"))
    f.quit(app)


def case_screenshots(f):
    root = f.tmp / "files"
    (root / "programs").mkdir(parents=True)
    for name in ("alpha.rpn", "beta.rpn", "gamma.txt"):
        (root / name).write_text("x")
    for palette, bg in (("dark", DARK_BG), ("light", LIGHT_BG)):
        for scale in ("1", "2"):
            env = {"TOVUI_THEME": palette, "TOVUI_SCALE": scale}
            app = f.launch("--toast", "Program saved", "--toast-ms", "600000", env=env)
            img = f.shot(app)
            s = int(scale)
            check((img.width, img.height) == (880 * s, 620 * s), "size %dx%d" % (img.width, img.height))
            check(near(img.pixel(3, img.height - 200 * s), bg), "%s bg: %r" % (palette, img.pixel(3, img.height - 200 * s)))
            check(toast_visible(img) if palette == "dark" else True, "toast")
            ss.keep_screenshot(f.png, "demo-%s-x%s" % (palette, scale))
            f.xs.key("F3")
            f.wait_line(lambda l: l[:2] == ["dialog", "save"], "dialog", f.tovui_log)
            time.sleep(0.2)
            img = f.shot(app)
            ss.keep_screenshot(f.png, "dialog-%s-x%s" % (palette, scale))
            f.xs.key("Escape")
            f.quit(app)
            f.tovui_log.unlink()
            f.log.unlink()


class E2E(ss.SuiteCase):
    def run_case(self, case):
        f = Fixture(self.xsession(), self.world(), ss.ARGS.demo)
        try:
            case(f)
        except Exception:
            for p in (f.log, f.tovui_log):
                print("--- %s:\n%s" % (p.name, "\n".join(f.lines(p))), file=sys.stderr)
            raise


# One test per case, so CTest runs them apart and in parallel.
for _name, _case in list(globals().items()):
    if _name.startswith("case_"):
        setattr(E2E, "test_" + _name[5:], lambda self, c=_case: self.run_case(c))


if __name__ == "__main__":
    ss.main("demo")
