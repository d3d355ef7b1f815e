"""End-to-end scenarios of orven-quav: the real program in its own Xvfb,
driven with xdotool; results are read from state.tsv, the toolkit's event
log, the fake xclip's calls and the program's files.

    quav_e2e.py --quav PATH [--keep DIR] [Quav.test_NAME]
"""

import os
import pathlib
import shutil
import stat
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[4]
sys.path.insert(0, str(ROOT / "testing"))
import suite_support as ss  # noqa: E402
SAMPLES = ROOT / "orven" / "quav" / "data"
REAL_XCLIP = shutil.which("xclip")


class Run:
    """One program's private world: HOME, XDG directories, a fake xclip and the logs."""

    def __init__(self, world):
        self.w = world
        world.fake("xclip", stdin=True)
        self.tmp = world.root
        self.data = world.data
        self.cfg = world.config
        self.log = world.toolkit_log
        self.env = world.env
        self.env.update({"ORVEN_PREFIX": str(self.tmp / "prefix"), "TOVUI_THEME": "dark"})

    @property
    def state_path(self):
        return self.data / "orven" / "quav" / "state.tsv"

    def state(self):
        return self.state_path.read_text()

    def state_lines(self, key):
        return [l.split("\t")[1:] for l in self.state().splitlines() if l.split("\t")[0] == key]

    def events(self, kind):
        return self.log.events(kind, since_mark=False)

    def toasts(self):
        return self.log.toasts(since_mark=False)

    def wait_toast(self, text, timeout=60):
        self.log.wait_toast(text, timeout, mark=False)

    def clip_calls(self):
        return ["|".join(c.args + [c.stdin]) for c in self.w.calls("xclip")]


class Session:
    """stderr: a file for the program's standard error (else the test's own)."""

    def __init__(self, case, run, args=(), size=None, screen=(1280, 1024), stderr=None):
        self.case, self.run, self.args = case, run, list(args)
        self.size, self.screen, self.stderr = size, screen, stderr

    def __enter__(self):
        self.xs = self.case.xsession(*self.screen)
        err = open(self.stderr, "wb") if self.stderr else None
        if err:
            self.case.addCleanup(err.close)
        self.app = self.xs.launch([ss.ARGS.quav] + self.args, env=self.run.env, png=str(self.run.tmp / "shot.png"),
                                  stderr=err)
        self.wid = self.xs.wait_window(cls="orven-quav")
        # The first frame is up once the window can answer a screenshot request.
        self.xs.screenshot(self.app)
        if self.size:
            self.xs.window_size(self.wid, *self.size)
            time.sleep(0.3)
            self.xs.screenshot(self.app)
        return self

    def __exit__(self, *exc):
        self.app.stop()

    def key(self, *keys):
        self.xs.key(*keys)

    def type(self, text):
        self.xs.type(text)

    def settle(self):
        """Waits until the program has handled everything sent so far."""
        return self.xs.screenshot(self.app)

    def click(self, x, y):
        # A click lands on what the last frame showed: keys typed just before
        # must have been drawn, or under load it can hit a row of an older frame.
        self.settle()
        self.xs.click(x, y, wid=self.wid)
        self.settle()

    def texts(self):
        """Every text of the frame on screen now (the program runs with TOVUI_TEXT_LOG)."""
        self.settle()
        return ss.wait_for(lambda: ss.last_text_frame(self.run.env["TOVUI_TEXT_LOG"]), what="text log").texts

    def click_text(self, text):
        """Clicks the middle of a text on screen, such as a button's label."""
        boxes = [t.box for t in self.texts() if t.text == text]
        expect(boxes, "%r not on screen" % text)
        x, y, w, h = boxes[0]
        self.click(x + w // 2, y + h // 2)

    def resize(self, width, height):
        self.xs.window_size(self.wid, width, height)
        ss.wait_for(lambda: (lambda img: (img.width, img.height))(self.xs.frame(self.app)) == (width, height),
                    what="a frame of %dx%d" % (width, height))

    def quit(self):
        self.key("ctrl+q")
        status = self.app.wait(timeout=60)
        assert status == 0, "exit status %r" % status


# Geometry of the wide layout at scale 1 in an 880 x 620 window, as drawn.
def key_centre(index):
    width, height = 880, 620
    tb, K = 40, 10
    top = tb + 8
    J = height - 8 - tb - 10
    L = min(max(width * 54 // 100, 390), width - 300)
    rx, rw, rh = K, L - K, J
    lh = 142
    kt = top + lh + 8
    KH = rh - lh - 8
    g = 5
    row, col = divmod(index, 5)
    x0 = rx + col * (rw + g) // 5
    x1 = rx + (col + 1) * (rw + g) // 5 - g
    y0 = kt + row * (KH + g) // 7
    y1 = kt + (row + 1) * (KH + g) // 7 - g
    return (x0 + x1) // 2, (y0 + y1) // 2


def pane_origin():
    width = 880
    L = min(max(width * 54 // 100, 390), width - 300)
    x0 = 10 + L + 5
    aw = width - L - 5 - 20
    return x0, 48 + 30 + 8, aw


def expect(cond, what):
    if not cond:
        raise AssertionError(what)


# ---------------------------------------------------------------- cases

class Quav(ss.SuiteCase):
    def run_world(self):
        return Run(self.world())

    def test_help(self):
        quav, run = ss.ARGS.quav, self.run_world()
        env = dict(run.env)
        env.pop("DISPLAY", None)
        # Arguments before the help are read, and named when passed over.
        for args, err in ((["--help"], ""), (["prog.rpn", "-h"], ""),
                          (["-x", "--help"], "orven-quav: ignoring unknown option '-x'\n")):
            r = subprocess.run([quav] + args, env=env, capture_output=True, text=True, timeout=60)
            expect((r.returncode, r.stdout, r.stderr) == (0, "Usage: orven-quav [PROGRAM.rpn | --help]\n", err),
                   "%r: %r" % (args, r))
        r = subprocess.run([quav], env=env, capture_output=True, text=True, timeout=60)
        expect(r.returncode == 1, "no display must fail with 1, got %d" % r.returncode)


    def test_options(self):
        # The program file is the first argument not starting with '-'; every
        # other argument is passed over with a line naming it.
        run = self.run_world()
        err = run.tmp / "stderr"
        args = ["-x", "-", str(SAMPLES / "sum-1-to-10.rpn"), "--help=1", str(run.tmp / "other.rpn")]
        with Session(self, run, args, stderr=err) as s:
            run.wait_toast("Sum 1 to 10 (12 steps)")
            s.quit()
        expected = ("orven-quav: ignoring unknown option '-x'\n"
                    "orven-quav: ignoring unknown option '-'\n"
                    "orven-quav: ignoring unknown option '--help=1'\n"
                    "orven-quav: ignoring argument '%s'\n" % args[-1])
        expect(err.read_text() == expected, "stderr: %r" % err.read_text())
        expect(run.state_lines("MODE")[0][4] == "Sum 1 to 10", run.state_lines("MODE"))


    def test_keys(self):
        run = self.run_world()
        with Session(self, run) as s:
            s.type("2")
            s.key("Return")
            s.type("3+")
            s.settle()
            s.quit()
        mode = stat.S_IMODE(os.stat(run.state_path).st_mode)
        expect(mode == 0o600, "state mode %o" % mode)
        lines = run.state().splitlines()
        expect(lines[0] == "STACK\t5\t0\t0\t0\t3\t1", lines[0])
        expect(lines[1] == "MODE\t0\t0\t4\t0\tUntitled\t", lines[1])
        expect(lines[2:22] == ["MEM\t%d\t0" % i for i in range(20)], lines[2:22])
        expect(lines[22] == "STAT\t0\t0\t0\t0\t0\t0", lines[22])
        expect(len(lines) == 23, "no program lines: %r" % lines[23:])


    def test_point_keys(self):
        # Every key that types the decimal point, the keypad's of comma layouts too.
        run = self.run_world()
        rows = [(["KP_1", "period", "KP_5"], "1.5"),
                (["KP_2", "comma", "KP_5"], "2.5"),
                (["KP_3", "KP_Decimal", "KP_5"], "3.5"),
                (["KP_4", "KP_Separator", "KP_5"], "4.5")]
        with Session(self, run) as s:
            for keys, x in rows:
                s.key(*keys, "KP_Enter")
                s.settle()
                stack = run.state_lines("STACK")[0]
                expect(stack[0] == x, "%r gave X = %s" % (keys, stack[0]))
            s.quit()


    def test_errors(self):
        run = self.run_world()
        with Session(self, run) as s:
            s.type("5")
            s.key("Return")
            s.type("0/")
            run.wait_toast("Error: Div by 0")
            s.type("q")          # SQRT of 0 is fine, LN of it is not
            s.type("l")
            run.wait_toast("Error: Domain")
            s.settle()
            s.quit()
        expect(run.state_lines("STACK")[0][:5] == ["0", "5", "0", "0", "0"], run.state_lines("STACK"))


    def test_clipboard(self):
        run = self.run_world()
        with Session(self, run) as s:
            s.type("1234.56")
            s.key("ctrl+c")
            run.wait_toast("Copied to clipboard: 1234.56")
            expect(run.clip_calls()[0] == "-i|-selection|clipboard|1234.56", run.clip_calls())
            expect(run.clip_calls()[1] == "-i|-selection|primary|1234.56", run.clip_calls())
            run.wait_toast("Copied to clipboard: 1234.56")
            expected = [("fixed", "2", "1234.56"), ("scientific", "3", "1.235e+03"), ("engineering", "1", "1.2e+03")]
            for search, digits, text in expected:
                s.type("?")
                s.key("ctrl+u")
                s.type(search)
                s.key("Return")   # the mode asks for its digits
                s.type(digits)
                s.key("ctrl+c")
                run.wait_toast("Copied to clipboard: " + text)
            s.key("Escape")  # no shift, no entry: quits; restart for the paste
            s.app.wait(timeout=60)
        with Session(self, run) as s:
            if REAL_XCLIP:
                s.xs.set_clipboard(b" 42\n", loops=2)
                s.key("Delete")       # CLx: lift off
                s.type("7")
                s.key("Return")       # X = 7, Y = 7, lift off
                s.key("ctrl+v")       # replaces X
                s.settle()
                s.key("ctrl+v")       # lifts: Y = 42
                s.settle()
            s.quit()
        if REAL_XCLIP:
            expect(run.state_lines("STACK")[0][:3] == ["42", "42", "7"], run.state_lines("STACK"))


    def test_browser(self):
        run = self.run_world()
        with Session(self, run) as s:
            s.type("42")
            s.type("?")
            s.type("store")
            s.key("Return")       # STO asks for a register
            s.type("25")
            run.wait_toast("Register out of range (00–19)")
            s.type("07")
            s.settle()
            s.quit()
        mem = {int(i): v for i, v in run.state_lines("MEM")}
        expect(mem[7] == "42", "R07 %r" % mem[7])
        expect(all(v == "0" for i, v in mem.items() if i != 7), mem)


    @staticmethod
    def write_program(run, name, text):
        path = run.tmp / name
        path.write_text(text)
        return str(path)


    def test_program(self):
        run = self.run_world()
        with Session(self, run, [str(SAMPLES / "sum-1-to-10.rpn")]) as s:
            run.wait_toast("Sum 1 to 10 (12 steps)")
            s.key("F5")
            # The end of a run saves the state.
            ss.wait_for(lambda: run.state_path.exists() and run.state().startswith("STACK\t55\t"), 60,
                              what="the run's result in state.tsv")
            s.quit()
        expect(run.state_lines("STACK")[0][0] == "55", run.state_lines("STACK"))
        steps = [l[1] for l in run.state_lines("STEP")]
        expect(steps[:4] == ["0", "STO 01", "1.01", "STO 00"] and len(steps) == 12, steps)
        expect(run.state_lines("MODE")[0][4] == "Sum 1 to 10", run.state_lines("MODE"))


    def test_endless(self):
        run = self.run_world()
        prog = self.write_program(run, "loop.rpn", "LBL 0\n1\n+\nGTO 0\n")
        with Session(self, run, [prog]) as s:
            s.key("F5")
            run.wait_toast("Max steps reached", timeout=120)
            s.settle()
            s.key("F5")           # again; the window still answers while it runs
            time.sleep(0.3)
            s.key("space")
            run.wait_toast("Program stopped")
            s.settle()
            s.quit()
        stack = run.state_lines("STACK")[0]
        expect(25000 <= float(stack[0]) < 50000, "second run stopped early: %r" % stack)
        expect(run.toasts().count("Max steps reached") == 1, run.toasts())


    def test_keypad(self):
        run = self.run_world()
        with Session(self, run) as s:
            s.type("1")
            s.click(*key_centre(0))      # f
            s.click(*key_centre(5))      # SIN -> ASIN
            # A press on one key and a release on another does nothing.
            x0, y0 = key_centre(10)      # 1/x
            x1, y1 = key_centre(11)      # LN
            s.xs.move(x0, y0, s.wid)
            s.xs.xdotool("mousedown", 1)
            s.xs.move(x1, y1, s.wid)
            s.xs.xdotool("mouseup", 1)
            s.settle()
            s.quit()
        stack = run.state_lines("STACK")[0]
        expect(stack[0] == "90" and stack[4] == "1", stack)


    def test_save(self):
        run = self.run_world()
        with Session(self, run) as s:
            s.key("ctrl+3")              # Files tab
            x0, y0, aw = pane_origin()
            bw = (aw - 10) // 3
            s.click(x0 + bw // 2, y0 + 14)   # "Save..."
            s.key("ctrl+u")
            s.type("My Prog")
            s.key("Return")
            run.wait_toast("Program saved")
            s.settle()
            s.quit()
        saved = run.data / "orven" / "quav" / "my-prog.rpn"
        expect(saved.exists(), "my-prog.rpn missing")
        expect("# Title: My Prog\n" in saved.read_text(), saved.read_text())
        expect(run.state_lines("MODE")[0][4] == "My Prog", run.state_lines("MODE"))


    def test_compact(self):
        run = self.run_world()
        with Session(self, run, size=("600", "500")) as s:
            s.key("ctrl+2")              # Prgm tab of the compact layout
            s.key("Return")              # end row: the browser in insert mode
            s.type("sqrt")
            s.key("Return")              # + Prgm
            s.key("ctrl+1")              # back to the calculator
            s.type("9")
            s.key("ctrl+4")              # Files
            s.settle()
            s.quit()
        steps = [l[1] for l in run.state_lines("STEP")]
        expect(steps == ["SQRT"], steps)
        expect(run.state_lines("STACK")[0][0] == "9", run.state_lines("STACK"))


    def test_insertmode(self):
        run = self.run_world()
        # Leaving the browser that "+ Op" opened, by Escape or by cancelling the
        # argument prompt it led to, ends insert mode: a click on a function of
        # the Funcs pane then computes it instead of adding a step.
        x0, y0, aw = pane_origin()
        bw = (aw - 5 * 4) // 6
        add_op = (x0 + 2 * (bw + 4) + bw // 2, y0 + 26 + 6 + 14)
        tw = (aw - 3 * 4) // 4
        prgm_tab = (x0 + tw // 2, 48 + 15)
        funcs_tab = (x0 + 3 * (tw + 4) + tw // 2, 48 + 15)
        first_func = (x0 + 40, y0 + 30 + 6 + 26 + 6 + 4 + 12)
        with Session(self, run) as s:
            s.type("30")
            s.key("Return")
            s.click(*add_op)
            s.key("Escape")
            s.click(*funcs_tab)
            s.type("sin")
            s.click(*first_func)          # the cursor's row: performs it
            s.click(*prgm_tab)
            s.click(*add_op)
            s.type("store")
            s.key("Return")               # "+ Prgm": STO asks for a register
            s.key("Escape")               # the prompt is left without a choice
            s.click(*funcs_tab)
            s.key("ctrl+u")
            s.type("sqrt")
            s.click(*first_func)
            s.settle()
            s.quit()
        expect(run.state_lines("STEP") == [], run.state_lines("STEP"))
        x = float(run.state_lines("STACK")[0][0])
        expect(abs(x - 0.5 ** 0.5) < 1e-12, "X %r" % x)


    def test_longpath(self):
        run = self.run_world()
        # A program whose full path does not fit the library's path field is
        # listed without a path; Load must skip it instead of loading "".
        deep = run.tmp / ("d" * 200) / ("e" * 200) / ("f" * 60)
        run.data = deep
        run.env["XDG_DATA_HOME"] = str(deep)
        user = deep / "orven" / "quav"
        user.mkdir(parents=True)
        (user / ("p" * 120 + ".rpn")).write_text("SIN\n")
        expect(len(str(user / ("p" * 120 + ".rpn"))) > 575 and len(str(run.state_path)) < 576, "path lengths")
        with Session(self, run) as s:
            s.type("7")
            s.key("ctrl+3")
            x0, y0, aw = pane_origin()
            bw = (aw - 10) // 3
            s.click(x0 + bw // 2, y0 + 28 + 5 + 14)   # "Load"
            s.click(x0 + 20, y0 + 2 * 28 + 5 + 6 + 20)   # the cursor's row: loads it on a click
            s.quit()
        expect("Open failed" not in run.toasts(), run.toasts())
        expect(run.state_lines("STEP") == [], run.state_lines("STEP"))
        expect(run.state_lines("STACK")[0][0] == "7", run.state_lines("STACK"))


    def test_missing(self):
        run = self.run_world()
        with Session(self, run, [str(run.tmp / "nope.rpn")]) as s:
            run.wait_toast("Open failed")
            s.quit()


    def test_minsize(self):
        # The minimum size follows the text scale (set again when the theme file changes it); at exactly
        # that size every pane and dialog shows each text whole and inside the window. The default size
        # grows with the text scale, so button rows grow with it and the statistics keep every digit.
        run = self.run_world()
        run.env["TOVUI_TEXT_LOG"] = str(run.tmp / "text.log")
        user = run.data / "orven" / "quav"
        user.mkdir(parents=True)
        shutil.copy(SAMPLES / "sum-1-to-10.rpn", user)
        theme = run.cfg / "orven" / "tovui-theme.conf"
        theme.parent.mkdir(parents=True, exist_ok=True)

        def set_text_scale(scale):
            (theme.parent / "theme.tmp").write_text("text_scale=%s\n" % scale)
            os.replace(theme.parent / "theme.tmp", theme)

        def check(s, screen, size, must_show=()):
            texts = s.texts()
            ss.keep_screenshot(s.app.png, "quav-" + screen.replace(" ", "-"))
            shown = {t.text for t in texts}
            bad = ["%r %s at %s" % (t.text, t.cut, t.box) for t in texts if t.cut != "-"]
            for t in texts:
                x, y, w, h = t.box
                if x < 0 or y < 0 or x + w > size[0] or y + h > size[1]:
                    bad.append("%r outside the window at %s" % (t.text, t.box))
            bad += ["%r missing" % m for m in must_show if m not in shown]
            expect(not bad, "%s at %dx%d: %s" % (screen, size[0], size[1], "; ".join(bad)))

        def row_sizes(s):
            """Text sizes of the program buttons, the category row and the statistics buttons."""
            sizes = {}
            for tab, label in (("ctrl+1", "Set PC"), ("ctrl+2", "Mean"), ("ctrl+4", "Trig")):
                s.key(tab)
                px = [t.px for t in s.texts() if t.text == label]
                expect(px, "%r not on screen" % label)
                sizes[label] = px[0]
            s.key("Escape")   # leaves the search field
            return sizes

        def between(s, scale):
            """The wide layout's narrow pane between the minimum and the default size: every text whole."""
            for size in ((760, 560), (880, 620)):
                s.resize(*size)
                for tab, name, must_show in (("ctrl+1", "program", ["Number literal (e.g. 3.14)...", "+ Num"]),
                                             ("ctrl+2", "memory", ["Mean"]), ("ctrl+3", "files", ["Sum 1 to 10"])):
                    s.key(tab)
                    check(s, "x%s %s in %dx%d" % (scale, name, *size), size, must_show)
                s.key("ctrl+4", "ctrl+u")
                s.type("counter")
                check(s, "x%s functions in %dx%d" % (scale, *size), size, ["Decrement & skip if counter <= limit"])
                s.key("ctrl+u", "Escape")

        def tour(s, scale):
            hint = s.xs.min_size(s.wid)
            expect(hint, "no minimum size at text scale %s" % scale)
            s.resize(*hint)
            where = lambda name: "x%s %s" % (scale, name)
            s.key("ctrl+1")
            check(s, where("calculator"), hint, ["Calc", "Files", "R/S", "NORM", "ENTER", "Funcs", "7"])
            s.key("F2")
            check(s, where("f shift"), hint, ["→P", "x=0?", "R/S", "|x|"])
            s.key("Escape", "F3")
            check(s, where("g shift"), hint, ["→HMS", "SST", "CEIL"])
            s.key("Escape")
            s.click_text("NORM")
            check(s, where("display format"), hint, ["Display Format", "ENG", "9", "Close"])
            s.key("Escape", "ctrl+4")
            check(s, where("files"), hint, ["Save As...", "Load & Edit", "Delete", "Sum 1 to 10"])
            s.click_text("Save...")
            check(s, where("save"), hint, ["Save Program", "Cancel", "Save"])
            s.key("Escape")
            s.click_text("Delete")
            check(s, where("delete"), hint, ["Delete Program?", "Remove this user .rpn file from disk?", "Confirm"])
            s.key("Escape")
            s.click_text("Load")
            s.key("ctrl+2")
            check(s, where("program"), hint, ["Run", "Step", "+ Op", "Set PC", "Del", "Clear", "+ Num"])
            s.click_text("Clear")
            check(s, where("clear"), hint, ["Clear Program?", "Remove all steps from the current program?"])
            s.click_text("Confirm")
            check(s, where("empty program"), hint, ["Program is empty — press + Num or + Op"])
            s.key("ctrl+3")
            check(s, where("memory"), hint, ["Σ+", "L.R.", "CLΣ", "RCL", "Zero", "CLRG", "R00"])
            s.click_text("CLRG")
            check(s, where("zero registers"), hint, ["Clear Registers?", "Zero all memory registers R00–R19?"])
            s.key("Escape", "question")
            check(s, where("browser"), hint, ["Function Browser", "All", "Mode", "Exec", "+ Prgm", "Close"])
            s.key("ctrl+u")
            s.type("store")
            s.key("Return")
            check(s, where("register prompt"), hint, ["STO — Select Register (00–19)", "R19", "Cancel"])
            s.key("Escape", "question", "ctrl+u")
            s.type("fixed")
            s.key("Return")
            check(s, where("digits prompt"), hint, ["FIX — Select Precision (0–9)", "9", "Cancel"])
            s.key("Escape")
            return hint

        set_text_scale("1.5")
        with Session(self, run, screen=(1600, 1200)) as s:
            size = lambda: (lambda img: (img.width, img.height))(s.xs.frame(s.app))
            ss.wait_for(lambda: size() == (1320, 930), what="the default size of text scale 1.5 (now %r)" % (size(),))
            s.key("ctrl+2")
            for y, x in (("1.5", "2.25"), ("3.75", "4.125"), ("2.5", "7.875")):
                s.type(y)
                s.key("space")
                s.type(x)
                s.click_text("Σ+")
            check(s, "x1.5 memory at the default size", (1320, 930), ["Mean"])
            large = row_sizes(s)
            between(s, "1.5")
            large_hint = tour(s, "1.5")
            set_text_scale("1")
            ss.wait_for(lambda: s.xs.min_size(s.wid) != large_hint, what="the minimum size of text scale 1")
            small_hint = tour(s, "1")
            expect(small_hint[0] < large_hint[0] and small_hint[1] < large_hint[1], "%r, %r" % (small_hint, large_hint))
            between(s, "1")
            small = row_sizes(s)
            expect(all(large[k] > small[k] for k in small), "row text sizes at 1.5 %r, at 1 %r" % (large, small))
            s.quit()

    def test_locale(self):
        run = self.run_world()
        with Session(self, run) as s:
            before = len(run.events("title"))
            conf = run.cfg / "orven"
            conf.mkdir(parents=True, exist_ok=True)
            (conf / "locale.conf").write_text("LANG_OVERRIDE=de\n")
            ss.wait_for(lambda: len(run.events("title")) > before, 30, what="window re-titled")
            expect(run.events("title")[-1] == ["ORVEN QUAV Calculator"], run.events("title"))
            s.quit()


if __name__ == "__main__":
    ss.main("quav")
