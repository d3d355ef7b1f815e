#!/usr/bin/env python3
"""orven-tobra end to end: the real program in its own Xvfb, driven by
xdotool, with fakes first on PATH (password checker, xclip, xsel, zbarimg)
that log what they get. Results are read from the vault (through the
independent Python reader), the fakes' logs, the toolkit's event log and
screenshots. After every case no master key or secret may be found in any
file of the run but the vault and the files the test wrote itself.

    gui_test.py --tobra PATH [--keep DIR] [Gui.test_NAME]
"""

import os
import pathlib
import pwd
import stat
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parents[2] / "testing"))
import suite_support as ss  # noqa: E402
import vault_peer  # noqa: E402

KEY = "Corr3ct-Horse-Battery"
SECRET = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"
HOTP_SECRET = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"
URI = f"otpauth://totp/ACME%20Co:alice%40example.org?secret={SECRET}&issuer=ACME%20Co"
ALL_SECRETS = (KEY, SECRET, HOTP_SECRET, "new master key", "other key 1")

# The checker reads the key from its standard input; it writes down how many
# bytes it got, never the text.
FAKE_CHECKER = """bytes=$(head -c 4096 | wc -c)
printf '%s\\n' "$bytes" >> "$TOBRA_TEST_LOGS/checker.bytes"
[ -e "$TOBRA_TEST_LOGS/login" ] && exit 0  # the test marks every key as the login password
case "$TOBRA_TEST_CHECKER" in
  login) exit 0 ;;
  fail) exit 3 ;;
  hang) exec sleep 613 ;;
esac
exit 1
"""

FAKE_ZBARIMG = """echo "QR-Code:ignored line"
echo "$TOBRA_TEST_QR"
"""


class Tobra:
    """One private world and X session; one program run at a time."""

    def __init__(self, case):
        self.case = case
        # The fakes' own tools only: not the real clipboard writers and
        # checker that live beside them in /usr/bin.
        self.w = case.world(isolated=True, tools=("sh", "head", "wc", "cat", "sleep"))
        self.xs = case.xsession()
        self.w.fake("orven-checkpw", FAKE_CHECKER)
        self.w.fake("xclip", stdin=True)
        self.w.fake("xsel", stdin=True)
        self.w.fake("zbarimg", FAKE_ZBARIMG)
        self.vault = self.w.data / "orven" / "tobra" / "vault.enc"
        self.log = self.w.toolkit_log
        self.extra = {}
        self.app = None
        self.runs = 0
        self.inputs = set()  # files the test wrote itself (they hold secrets)
        case.addCleanup(self.no_secrets_in_tree)

    def env(self):
        e = dict(self.w.env, TOBRA_TEST_LOGS=str(self.w.logs))
        e.update(self.extra)
        return e

    def start(self, args=(), theme=None):
        self.runs += 1
        env = self.env()
        if theme:
            env["TOVUI_THEME"] = theme
        out = open(self.w.logs / f"stdout.{self.runs}", "wb")
        err = open(self.w.logs / f"stderr.{self.runs}", "wb")
        self.case.addCleanup(out.close)
        self.case.addCleanup(err.close)
        self.app = self.xs.launch([ss.ARGS.tobra, *args], env=env, png=self.w.path("shot.png"), stdout=out, stderr=err)
        self.wid = self.xs.wait_window(cls="orven-tobra")
        self.xs.xdotool("windowfocus", "--sync", self.wid, check=False)
        self.log.mark()
        return self.app

    def quit(self):
        self.xs.key("ctrl+q")
        self.case.assertEqual(self.app.wait(timeout=30), 0, "exit status")

    # -- what the program showed --------------------------------------------
    def wait_toast(self, text, timeout=90):
        self.log.wait_toast(text, timeout)

    def settle(self):
        self.xs.settle(self.app, timeout=120)

    def texts(self):
        """Every text of the frame on screen now (started with text_log()), by the toolkit's text log."""
        self.settle()
        return ss.wait_for(lambda: ss.last_text_frame(self.extra["TOVUI_TEXT_LOG"]), what="text log").texts

    def text_log(self):
        """Has the toolkit write down every text it draws; it holds what the
        screen showed, a pasted URI with its secret too."""
        self.extra["TOVUI_TEXT_LOG"] = self.w.path("logs", "text.log")
        self.inputs.add(pathlib.Path(self.extra["TOVUI_TEXT_LOG"]))

    def screenshot(self, name):
        png = self.xs.screenshot(self.app)
        ss.keep_screenshot(png, "tobra-" + name)
        return ss.read_png(png)

    def checker_bytes(self):
        try:
            return (self.w.logs / "checker.bytes").read_text().split()
        except FileNotFoundError:
            return []

    def clipboard(self):
        """The last clipboard write: (tool and its arguments, the text given)."""
        calls = [c for c in self.w.calls() if c.name in ("xclip", "xsel")]
        self.case.assertTrue(calls, "no clipboard writer ran")
        return " ".join([calls[-1].name] + calls[-1].args), calls[-1].stdin

    # -- user actions --------------------------------------------------------
    def key(self, *keys):
        self.xs.key(*keys)

    def type(self, text):
        self.xs.type(text)

    def setup_vault(self, key=KEY):
        self.type(key)
        self.key("Return")
        self.type(key)
        self.key("Return")

    def unlock(self, key=KEY):
        self.type(key)
        self.key("Return")

    def is_unlocked(self, expect=True):
        """Probes with the lock key: only the account screen answers it with
        a toast. A probe expected to fail waits only briefly."""
        self.key("l")
        try:
            self.wait_toast("Vault locked", timeout=90 if expect else 4)
            return True
        except TimeoutError:
            self.key("ctrl+u")
            return False

    def open_master_key(self):
        """The change-key screen has no shortcut: click the third toolbar
        button of the 680 px wide account screen."""
        button = (680 - 2 * 10 - 3 * 8) // 4
        self.settle()
        self.xs.click(10 + 2 * (button + 8) + button // 2, 36 + 10 + 16, wid=self.wid)
        self.settle()

    def set_clipboard(self, text):
        self.xs.set_clipboard(text, loops=1)

    def add_by_uri(self, uri=URI):
        self.set_clipboard(uri)
        self.key("a")
        self.key("ctrl+v")
        self.wait_toast("Parsed otpauth:// URI into form")
        self.key("ctrl+s")
        self.wait_toast("Account saved")

    def add_hotp(self, issuer, secret, counter="0"):
        """Types a URI into the form's URI field; Return there fills the form."""
        self.key("a")
        self.type(f"otpauth://hotp/{issuer}?secret={secret}&counter={counter}")
        self.key("Return")
        self.wait_toast("Parsed otpauth:// URI into form")
        self.key("ctrl+s")
        self.wait_toast("Account saved")

    def import_file(self, name, text):
        """A new vault, then the account of the text file the file dialog picks, saved."""
        path = self.w.home / name
        self.inputs.add(path)
        path.write_text(text)
        self.extra["TOVUI_FILE_DIALOG_REPLY"] = str(path)
        self.start()
        self.setup_vault()
        self.wait_toast("Encrypted vault created")
        self.key("ctrl+o")
        self.wait_toast("Imported account — review and Save")
        self.key("ctrl+s")
        self.wait_toast("Account saved")
        return path

    def read_vault(self, key=KEY):
        return vault_peer.read(str(self.vault), key)

    def no_secrets_in_tree(self):
        """stdout, stderr, the toolkit log, the fakes' log and every other
        file of the run hold neither a master key nor a secret."""
        for root, _, files in os.walk(self.w.root):
            for name in files:
                path = pathlib.Path(root) / name
                if path in self.inputs or name.endswith((".enc", ".png")) or not path.is_file() or path.is_symlink():
                    continue
                if path.parent in (self.w.bin, self.w.root / "tools"):
                    continue
                data = path.read_bytes()
                for s in ALL_SECRETS:
                    self.case.assertFalse(s.encode() in data, f"{s[:4]}... found in {path}")


def oath_totp(secret, t, digits=6):
    return subprocess.run(["oathtool", "--totp", "-b", "-d", str(digits), "-N", f"@{t}", secret],
                          capture_output=True, text=True, check=True).stdout.strip()


def oath_hotp(secret, counter, digits=6):
    return subprocess.run(["oathtool", "--hotp", "-b", "-d", str(digits), "-c", str(counter), secret],
                          capture_output=True, text=True, check=True).stdout.strip()


def processes_running(cmdline_part):
    """Pids whose command line (NUL-separated) contains cmdline_part."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if cmdline_part.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def read_process_memory(pid):
    """Every readable private mapping of the process (heap, stack, data)."""
    chunks = []
    with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/mem", "rb", 0) as mem:
        for line in maps:
            parts = line.split()
            perms = parts[1]
            name = parts[5] if len(parts) > 5 else ""
            if "r" not in perms or name.startswith("/") and not name.startswith("/memfd") or "[vvar]" in name:
                continue
            start, end = (int(x, 16) for x in parts[0].split("-"))
            if end - start > 1 << 30:
                continue  # sanitizer shadow reservations
            try:
                mem.seek(start)
                chunks.append(mem.read(end - start))
            except (OSError, ValueError, OverflowError):
                pass
    return b"".join(chunks)


def red_pixels(png, x0, y0, x1, y1):
    """Pixels in the rectangle whose red stands clearly above green and blue."""
    count = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b, _ = png.pixel(x, y)
            if r - g > 100 and r - b > 100:
                count += 1
    return count


class Gui(ss.SuiteCase):
    def test_help(self):
        w = self.world()
        bare = {"PATH": "/usr/bin:/bin"}
        for args, err in ((["--help"], ""), (["-h"], ""), (["--vault", "x", "--help"], ""),
                          (["-x", "--help"], "orven-tobra: ignoring unknown option '-x'\n")):
            p = w.run([ss.ARGS.tobra, *args], env=bare, timeout=30)
            self.assertEqual((p.returncode, p.stdout, p.stderr),
                             (0, "Usage: orven-tobra [--fullscreen | --vault PATH | --help]\n", err), args)
        # No display: the window cannot be created; "--vault --help" takes
        # "--help" as the vault path and so starts normally.
        for args in ([], ["--vault", "--help"]):
            p = w.run([ss.ARGS.tobra, *args], env=bare, timeout=30)
            self.assertEqual((p.returncode, p.stdout), (1, ""), f"no display {args}")

    def test_options(self):
        """Arguments the program does not take are passed over, each named
        on standard error; --vault without a path leaves the vault to the
        environment, then the defaults; --vault=PATH is --vault PATH."""
        t = Tobra(self)
        env_vault, work, word = t.w.root / "env" / "env.enc", t.w.root / "work" / "work.enc", t.w.root / "word.enc"
        no_path = "orven-tobra: --vault has no path; ignoring it\n"
        for env, args, vault, err in (
                (env_vault, ["--bogus", str(word), "--fullscreen=yes", "--vault"], env_vault,
                 "orven-tobra: ignoring unknown option '--bogus'\n"
                 f"orven-tobra: ignoring argument '{word}'\n"
                 "orven-tobra: ignoring unknown option '--fullscreen=yes'\n" + no_path),
                (None, ["--vaults=" + str(word), "--vault="], t.vault,
                 f"orven-tobra: ignoring unknown option '--vaults={word}'\n" + no_path),
                (None, ["--vault=" + str(work)], work, "")):
            t.extra.pop("ORVEN_TOBRA_VAULT_PATH", None)
            if env:
                t.extra["ORVEN_TOBRA_VAULT_PATH"] = str(env)
            t.start(args)
            t.setup_vault()
            t.wait_toast("Encrypted vault created")
            t.quit()
            self.assertTrue(vault.exists(), args)
            self.assertEqual((t.w.logs / f"stderr.{t.runs}").read_text(), err, args)
        self.assertFalse(word.exists())

    def test_setup(self):
        t = Tobra(self)
        t.start()
        t.setup_vault()
        t.wait_toast("Encrypted vault created")
        self.assertEqual(t.vault.stat().st_size, 60, "empty vault is 60 bytes")
        self.assertEqual(stat.S_IMODE(t.vault.stat().st_mode), 0o600, "vault mode")
        for d in (t.vault.parent, t.vault.parent.parent):
            self.assertEqual(stat.S_IMODE(d.stat().st_mode), 0o700, d)
        self.assertEqual(t.read_vault(), [], "python opens the new vault")
        self.assertEqual(t.checker_bytes()[-1], str(len(KEY) + 1), "checker read key and LF")
        self.assertEqual(t.w.calls("orven-checkpw")[-1].args, [pwd.getpwuid(os.getuid()).pw_name], "the user name only")
        t.quit()
        # --vault wins over the environment; the vault path's file decides the view.
        other = t.w.root / "other" / "v.enc"
        t.extra["ORVEN_TOBRA_VAULT_PATH"] = t.w.path("ignored.enc")
        t.start(["--vault", str(other)])
        t.setup_vault("other key 1")
        t.wait_toast("Encrypted vault created")
        self.assertTrue(other.exists() and not (t.w.root / "ignored.enc").exists(), "--vault path used")
        t.quit()

    def test_refusals(self):
        t = Tobra(self)
        t.start()
        # Mismatch, short key: no checker run, no vault.
        t.type(KEY)
        t.key("Return")
        t.type(KEY + "x")
        t.key("Return")
        time.sleep(1)
        t.key("ctrl+u", "shift+Tab", "ctrl+u")
        t.setup_vault("abc")
        time.sleep(1)
        self.assertFalse(t.vault.exists(), "mismatch and short key create nothing")
        self.assertEqual(t.w.calls("orven-checkpw"), [], "checker not asked for refused keys")
        for mode in ("login", "fail"):
            t.key("ctrl+u", "shift+Tab", "ctrl+u")
            t.extra["TOBRA_TEST_CHECKER"] = mode
            t.quit()
            t.start()
            t.setup_vault()
            ss.wait_for(lambda: len(t.w.calls("orven-checkpw")) >= (1 if mode == "login" else 2), 30,
                        what="checker run")
            time.sleep(0.5)
            self.assertFalse(t.vault.exists(), f"checker {mode}: no vault")
        t.quit()
        # No checker anywhere.
        t.w.remove_fake("orven-checkpw")
        t.extra.pop("TOBRA_TEST_CHECKER")
        t.start()
        t.setup_vault()
        time.sleep(1.5)
        self.assertFalse(t.vault.exists(), "no checker: no vault")
        t.quit()
        # A checker that hangs is killed at the bound and the window answers again.
        t.w.fake("orven-checkpw", FAKE_CHECKER)
        t.extra["TOBRA_TEST_CHECKER"] = "hang"
        t.start()
        t.setup_vault()
        t0 = time.monotonic()
        time.sleep(1)
        t.key("ctrl+q")
        status = t.app.wait(timeout=60)
        took = time.monotonic() - t0
        self.assertTrue(status == 0 and 8 <= took <= 40, f"hung checker bounded: {took:.1f}s, status {status}")
        self.assertFalse(t.vault.exists(), "hung checker: no vault")
        self.assertFalse(processes_running("sleep\x00613"), "hung checker killed")
        # With the checker named by the environment variable (exits 1): created.
        t.w.remove_fake("orven-checkpw")
        custom = t.w.write("mychecker", ss.FAKE_HEAD + ss.FAKE_LOG + FAKE_CHECKER, 0o755)
        t.extra["ORVEN_TOBRA_VERIFY_PW_CMD"] = str(custom)
        t.extra.pop("TOBRA_TEST_CHECKER")
        t.start()
        t.setup_vault()
        t.wait_toast("Encrypted vault created")
        self.assertTrue(t.w.calls("mychecker"), "the named checker ran")
        t.quit()

    def test_accounts(self):
        t = Tobra(self)
        t.start()
        t.setup_vault()
        t.wait_toast("Encrypted vault created")
        t.add_by_uri()
        entries = t.read_vault()
        self.assertEqual(len(entries), 1, entries)
        e = entries[0]
        self.assertEqual((e["issuer"], e["account"], e["secret"], e["type"]), ("ACME Co", "alice@example.org", SECRET, 0))
        first_id = e["id"]
        # Edit keeps the id.
        t.key("e")
        t.key("ctrl+u")
        t.type("Renamed")
        t.key("ctrl+s")
        t.wait_toast("Account updated")
        e = t.read_vault()[0]
        self.assertEqual((e["issuer"], e["id"]), ("Renamed", first_id), "edit keeps the id")
        # A second account, then delete the first.
        t.add_by_uri(f"otpauth://totp/Second:bob?secret={HOTP_SECRET}")
        self.assertEqual(len(t.read_vault()), 2, "two accounts")
        t.key("k")  # selection up to the first
        t.key("d")
        t.key("Return")
        t.wait_toast("Account deleted")
        self.assertEqual([x["issuer"] for x in t.read_vault()], ["Second"], "deleted")
        # Lock and unlock.
        t.key("l")
        t.wait_toast("Vault locked")
        t.unlock()
        self.assertTrue(t.is_unlocked(), "unlocked with the right key")
        t.unlock()
        t.quit()

    def test_two_windows(self):
        """The program started twice on one vault: each window's new account
        survives the other's save, and the last to save shows both."""
        t = Tobra(self)
        t.start()
        t.setup_vault()
        t.wait_toast("Encrypted vault created")
        first = t.wid
        b_env = dict(t.env(), TOVUI_TEXT_LOG=t.w.path("logs", "text-b.log"))
        t.inputs.add(pathlib.Path(b_env["TOVUI_TEXT_LOG"]))
        b = t.xs.launch([ss.ARGS.tobra], env=b_env, png=t.w.path("shot-b.png"))
        second = ss.wait_for(lambda: [w for w in t.xs.find_windows(cls="orven-tobra") if w != first],
                             what="second window")[0]

        def focus(wid, app):
            t.xs.xdotool("windowfocus", "--sync", wid)
            t.xs.settle(app, timeout=120)

        def add(uri, app):
            t.key("a")
            t.type(uri)
            t.key("Return")
            t.wait_toast("Parsed otpauth:// URI into form")
            t.key("ctrl+s")
            t.wait_toast("Account saved")
            t.xs.settle(app, timeout=120)

        focus(second, b)
        t.unlock()
        t.xs.settle(b, timeout=120)
        focus(first, t.app)
        add("otpauth://totp/First:alice?secret=JBSWY3DPEHPK3PXP", t.app)
        focus(second, b)
        add(f"otpauth://totp/Second:bob?secret={HOTP_SECRET}", b)
        self.assertEqual(sorted((e["issuer"], e["account"]) for e in t.read_vault()),
                         [("First", "alice"), ("Second", "bob")], "both accounts on disk")
        shown = ss.wait_for(lambda: ss.last_text_frame(b_env["TOVUI_TEXT_LOG"]), what="text log").texts
        texts = [x.text for x in shown]
        for name in ("First", "alice", "Second", "bob"):
            self.assertIn(name, texts, "the second window lists both accounts")
        self.assertTrue(any(x.startswith("2 keys") for x in texts), texts)
        ss.keep_screenshot(t.xs.screenshot(b), "tobra-two-windows")
        t.key("ctrl+q")
        self.assertEqual(b.wait(timeout=30), 0, "second window's exit status")
        focus(first, t.app)
        t.quit()

    def test_copy(self):
        t = Tobra(self)
        t.start()
        t.setup_vault()
        t.wait_toast("Encrypted vault created")
        t.add_by_uri()
        before = int(time.time())
        t.key("c")
        t.wait_toast("Code copied to clipboard")
        after = int(time.time())
        argv, code = t.clipboard()
        self.assertEqual(argv, "xclip -selection clipboard -i")
        self.assertIn(code, {oath_totp(SECRET, s) for s in range(before - 1, after + 1)}, "TOTP equals oathtool's")
        # HOTP: the code for counter 0, then the counter is saved as 1.
        t.add_hotp("Counter", HOTP_SECRET)
        t.key("c")
        t.wait_toast("Copied code & incremented HOTP counter")
        self.assertEqual(t.clipboard()[1], oath_hotp(HOTP_SECRET, 0), "HOTP code")
        hotp = [e for e in t.read_vault() if e["type"] == 1][0]
        self.assertEqual(hotp["counter"], 1, "counter saved")
        t.key("r")
        t.wait_toast("HOTP counter incremented")
        self.assertEqual([e for e in t.read_vault() if e["type"] == 1][0]["counter"], 2, "Next +1 saved")
        t.quit()
        # Without xclip, xsel is used.
        t.w.remove_fake("xclip")
        t.start()
        t.unlock()
        t.key("j")
        t.key("c")
        t.wait_toast("Copied code & incremented HOTP counter")
        self.assertEqual(t.clipboard(), ("xsel --clipboard --input", oath_hotp(HOTP_SECRET, 2)), "xsel got the code")
        t.quit()

    def test_import(self):
        t = Tobra(self)
        t.import_file("codes.TXT", "my codes\n\n  " + URI.replace("ACME%20Co:", "Text:") + "  \nlater line\n")
        self.assertEqual(t.read_vault()[0]["account"], "alice@example.org", "imported from text file")
        t.quit()
        t.extra["TOBRA_TEST_QR"] = URI
        image = t.w.home / "-qr.jpg"
        image.write_bytes(b"\xff\xd8\xff not really")
        t.extra["TOVUI_FILE_DIALOG_REPLY"] = str(image)
        t.start()
        t.unlock()
        t.key("ctrl+o")
        t.wait_toast("Imported account — review and Save")
        t.key("ctrl+s")
        t.wait_toast("Account saved")
        self.assertEqual(t.w.calls("zbarimg")[-1].args, ["--quiet", "--raw", str(image)], "zbarimg argv")
        self.assertEqual(len(t.read_vault()), 2, "imported from image")
        t.quit()

    def paste_into_new_form(self, text):
        """A new vault, then Control+V of text in the empty account form:
        the running program and the texts it shows."""
        t = Tobra(self)
        t.text_log()
        t.start()
        t.setup_vault()
        t.wait_toast("Encrypted vault created")
        t.set_clipboard(text)
        t.key("a")
        t.key("ctrl+v")
        t.settle()
        return t, " ".join(x.text for x in t.texts())

    def test_cut_uri_pasted(self):
        """A clipboard text too long to read whole, the limit inside its URI
        line's secret: Control+V in the form refuses it with the reason and
        neither fills the form nor types the text into the field."""
        t, shown = self.paste_into_new_form(("n" * 63 + "\n") * 127 + URI + "\n")
        self.assertIn("is cut off", shown)
        self.assertNotIn("nnnn", shown)
        self.assertNotIn("Parsed otpauth:// URI into form", t.log.toasts(since_mark=False))
        t.quit()

    def test_nul_uri_pasted(self):
        """A clipboard URI whose secret holds a NUL byte: Control+V in the
        form refuses it with the reason; the part before the NUL, a valid
        but wrong secret, never fills the form."""
        t, shown = self.paste_into_new_form(URI.replace(SECRET, SECRET[:8] + "\0" + SECRET[8:]) + "\n")
        self.assertIn("holds a NUL byte", shown)
        self.assertNotIn("ACME", shown)
        self.assertNotIn("Parsed otpauth:// URI into form", t.log.toasts(since_mark=False))
        t.quit()

    def test_lockout(self):
        t = Tobra(self)
        t.start()
        t.setup_vault()
        t.wait_toast("Encrypted vault created")
        t.quit()
        t.start()
        for i in range(5):
            t.unlock("wrong key")
            t.settle()
            time.sleep({2: 1.5, 3: 2.5}.get(i, 0))  # past the 1 s and 2 s lock-outs
        # The fifth wrong key locks out for 5 s: the right key is refused at once ...
        t.unlock()
        t.settle()
        self.assertFalse(t.is_unlocked(expect=False), "refused during the lock-out")
        time.sleep(6)
        t.unlock()
        self.assertTrue(t.is_unlocked(), "accepted after the lock-out")
        t.quit()

    def test_chkey(self):
        t = Tobra(self)
        t.start()
        t.setup_vault()
        t.wait_toast("Encrypted vault created")
        t.add_by_uri()
        t.open_master_key()
        t.type(KEY)
        t.key("Return")
        t.type("new master key")
        t.key("Return")
        t.type("new master key")
        t.key("Return")
        t.wait_toast("Master key updated & vault re-encrypted")
        with self.assertRaises(Exception) as refused:
            t.read_vault(KEY)
        self.assertEqual(type(refused.exception).__name__, "InvalidTag", "old key refused")
        self.assertEqual(len(t.read_vault("new master key")), 1, "new key opens the vault")
        t.quit()

    def test_security(self):
        """The secret enters through a file import, is saved, shown (masked)
        and copied; after the lock neither it nor the master key is in the
        process."""
        t = Tobra(self)
        text = t.import_file("one.uri", URI + "\n")
        t.key("c")
        t.wait_toast("Code copied to clipboard")
        t.key("l")
        t.wait_toast("Vault locked")
        text.unlink()
        mem = read_process_memory(t.app.pid)
        self.assertGreater(len(mem), 1 << 20, "process memory read")
        for s in (KEY, SECRET):
            self.assertFalse(s.encode() in mem, f"{s[:4]}... still in memory after lock")
        t.quit()

    def test_form_message_in_view(self):
        """At the default size the form is taller than its viewport, and its
        message line is last: a refused URI, by Return or by Parse, scrolls
        the message into the viewport (x 60..620, y 48..462 at 680x520)."""
        t = Tobra(self)
        t.text_log()
        t.start()
        t.setup_vault()
        t.wait_toast("Encrypted vault created")
        message = "Digits must be 6, 7, or 8"

        def shown():
            found = [x for x in t.texts() if x.text == message]
            if not found:
                return None
            x, y, w, h = found[0].box
            return found[0].cut, x >= 60 and y >= 48 and x + w <= 620 and y + h <= 462

        t.key("a")
        t.type("otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&digits=5")
        t.key("Return")
        self.assertEqual(shown(), ("-", True), "Return: the message in view")
        t.key("Tab", "shift+Tab")  # back to the URI field at the top
        self.assertIsNone(shown(), "the message scrolled out with the URI field in view")
        t.xs.click(569, 82, wid=t.wid)  # Parse, at the viewport top
        self.assertEqual(shown(), ("-", True), "Parse: the message in view")
        t.quit()

    def test_least_size(self):
        """At text scales 1.5 and 1 the window asks for a least size; at
        exactly that size every screen shows each text whole and inside the
        window, buttons included. Only the account's long name may be cut. A
        theme file that changes the text scale asks for the size anew."""
        issuer, account = "Northwind Traders International", "someone.with.a.rather.long.address@example.org"
        uri = f"otpauth://totp/{issuer}:{account}?secret={SECRET}&issuer={issuer}".replace(" ", "%20")
        may_cut = {issuer, account, f"Delete '{issuer}:{account}'?"}
        t = Tobra(self)
        t.text_log()
        least_by_scale = {}
        for scale in ("1.5", "1"):
            t.extra.pop("TOVUI_TEXT_SCALE", None)
            if scale != "1":
                t.extra["TOVUI_TEXT_SCALE"] = scale
            t.start()
            t.settle()  # the first frame sets it
            least = least_by_scale[scale] = t.xs.min_size(t.wid)
            self.assertIsNotNone(least, f"x{scale}: no least size")
            def resize(size):
                t.xs.window_size(t.wid, *size)
                ss.wait_for(lambda: (lambda png: (png.width, png.height))(t.xs.frame(t.app)) == size,
                            what=f"frame of {size}")

            def check(screen, size=least):
                toasts = set(t.log.toasts(since_mark=False))
                texts = t.texts()
                ss.keep_screenshot(t.app.png, f"tobra-least-x{scale}-{screen.replace(' ', '-')}")
                for x in texts:
                    if x.text in toasts:
                        continue
                    bx, by, bw, bh = x.box
                    where = f"x{scale} {size} {screen}: {x.text!r} at {x.box}"
                    self.assertTrue(bx >= 0 and by >= 0 and bx + bw <= size[0] and by + bh <= size[1],
                                    where + " outside the window")
                    if x.text not in may_cut:
                        self.assertEqual(x.cut, "-", where)

            resize(least)
            check("setup")
            t.setup_vault()
            t.wait_toast("Encrypted vault created")
            check("empty list")
            # Just wide enough for the list beside the detail: the toolbar's
            # four labels and the empty detail's hint.
            resize((600, least[1]))
            check("empty list beside the detail", (600, least[1]))
            resize(least)
            t.key("a")
            check("form")
            t.type("otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&digits=5")
            t.key("Return")
            check("form message")
            t.key("Escape")
            t.add_by_uri(uri)
            t.add_hotp("Counter", HOTP_SECRET)
            check("list")
            t.key("Return")
            check("HOTP detail")
            t.key("Escape", "k", "Return")
            check("TOTP detail")
            t.key("Escape", "d")
            check("delete")
            t.key("Escape", "Escape")
            # Master Key: the first button of the toolbar's second row.
            t.xs.click(10 + (least[0] - 28) // 4, 36 + 10 + 32 + 6 + 16, wid=t.wid)
            t.type("wrong")
            t.key("Return", "Return", "Return")
            check("change key")
            t.key("Escape", "ctrl+l")
            t.wait_toast("Vault locked")
            check("unlock")
            if scale == "1":
                theme = t.w.config / "orven" / "tovui-theme.conf"
                theme.parent.mkdir(parents=True, exist_ok=True)
                theme.with_suffix(".tmp").write_text("text_scale=1.5\n")
                os.replace(theme.with_suffix(".tmp"), theme)
                ss.wait_for(lambda: t.xs.min_size(t.wid) == least_by_scale["1.5"], what="least size of x1.5")
            t.quit()
            t.vault.unlink()
        self.assertGreater(least_by_scale["1.5"][0], least_by_scale["1"][0], "larger text, wider window")

    def test_long_messages(self):
        """At text scales 1.5 and 1, at the default and at the least size, the
        login-password message of the setup and change-key cards and the
        longest import and URI errors of the form show whole (wrapped) and
        inside the window, and the screen's buttons stay in the window."""
        t = Tobra(self)
        t.text_log()
        t.w.remove_fake("zbarimg")
        image = t.w.home / "code.png"
        image.write_bytes(b"\x89PNG not really")
        t.extra["TOVUI_FILE_DIALOG_REPLY"] = str(image)
        login = t.w.logs / "login"
        login_message = "Master key cannot match your system login password"
        uri_message = "Unsupported algorithm (use SHA1, SHA256, or SHA512)"
        import_message = "Install zbarimg to scan QR images, or import a .uri/.txt file"
        create, form_import, form_buttons, chkey_buttons = (3,), 18, (25, 26), (27, 28)
        for scale in ("1.5", "1"):
            t.extra["TOVUI_TEXT_SCALE"] = scale
            t.start()
            t.settle()
            default, least = (680, 520), t.xs.min_size(t.wid)

            def frame(size=None):
                """The frame on screen now, after resizing the window to size."""
                if size:
                    t.xs.window_size(t.wid, *size)
                t.settle()

                def drawn():
                    f = ss.last_text_frame(t.extra["TOVUI_TEXT_LOG"])
                    return f if f and (not size or (f.width, f.height) == size) else None
                return ss.wait_for(drawn, what=f"frame of {size}")

            def check(screen, size, message, buttons):
                f = frame(size)
                ss.keep_screenshot(t.app.png, f"tobra-message-x{scale}-{size[0]}x{size[1]}-{screen}")
                where = f"x{scale} {size} {screen}"
                inside = lambda b: b[0] >= 0 and b[1] >= 0 and b[0] + b[2] <= size[0] and b[1] + b[3] <= size[1]
                shown = [(x.cut, inside(x.box)) for x in f.texts if x.text == message]
                self.assertEqual(shown, [("-", True)], f"{where}: {message!r}")
                for kind in buttons:
                    boxes = [h.box for h in f.hits if h.kind == kind]
                    self.assertTrue(boxes and all(inside(b) for b in boxes), f"{where}: button {kind} at {boxes}")

            def click(kind):
                x, y, w, h = [h.box for h in frame().hits if h.kind == kind][0]
                t.xs.click(x + w // 2, y + h // 2, wid=t.wid)

            login.touch()
            t.setup_vault()
            check("setup", default, login_message, create)
            check("setup", least, login_message, create)
            login.unlink()
            t.key("Return")
            t.wait_toast("Encrypted vault created")
            click(7)  # Master Key
            t.type(KEY)
            t.key("Return")
            login.touch()
            t.type("new master key")
            t.key("Return")
            t.type("new master key")
            t.key("Return")
            check("change-key", least, login_message, chkey_buttons)
            check("change-key", default, login_message, chkey_buttons)
            login.unlink()
            t.key("Escape")
            for size in (default, least):
                frame(size)
                t.key("a")
                click(form_import)
                check("form-import", size, import_message, form_buttons)
                t.type(f"otpauth://totp/x?secret={SECRET}&algorithm=MD5")
                t.key("Return")
                check("form-uri", size, uri_message, form_buttons)
                t.key("Escape")
            t.quit()
            t.vault.unlink()

    def test_screenshots(self):
        t = Tobra(self)
        for theme in ("dark", "light"):
            shots = {}
            t.start(theme=theme)
            shots["setup"] = t.screenshot(f"{theme}-setup")
            t.xs.window_size(t.wid, 680, 400)
            t.settle()
            shots["setup-low"] = t.screenshot(f"{theme}-setup-low")
            t.xs.window_size(t.wid, 680, 520)
            t.settle()
            t.setup_vault()
            t.wait_toast("Encrypted vault created")
            shots["empty"] = t.screenshot(f"{theme}-empty-list")
            t.add_by_uri()
            t.add_hotp("Counter", HOTP_SECRET)
            shots["list"] = t.screenshot(f"{theme}-list")
            t.key("a")
            shots["form"] = t.screenshot(f"{theme}-form")
            t.type("otpauth://hotp/x")
            t.key("Return")
            t.key("Tab", "Tab", "Tab")
            t.key("ctrl+s")
            shots["form-error"] = t.screenshot(f"{theme}-form-error")
            # The form is taller than the window: the message line is scrolled
            # into its viewport (x 60..620, y 48..462 at 680x520), in red.
            self.assertGreater(red_pixels(shots["form-error"], 60, 48, 620, 462), 20, f"{theme}: form error visible")
            t.key("Escape")
            t.open_master_key()
            t.type("wrong")
            t.key("Return", "Return", "Return")
            t.settle()
            shots["chkey"] = t.screenshot(f"{theme}-chkey")
            t.key("Escape")
            t.xs.window_size(t.wid, 460, 520)
            t.settle()
            shots["compact-list"] = t.screenshot(f"{theme}-compact-list")
            t.key("Return")
            shots["compact-detail"] = t.screenshot(f"{theme}-compact-detail")
            t.key("Escape")
            t.xs.window_size(t.wid, 680, 520)
            t.settle()
            t.key("d")
            shots["delete"] = t.screenshot(f"{theme}-delete")
            t.key("Escape")
            t.key("l")
            t.wait_toast("Vault locked")
            shots["unlock"] = t.screenshot(f"{theme}-unlock")
            t.quit()
            t.vault.unlink()
            for name, png in shots.items():
                want = (460 if name.startswith("compact") else 680, 400 if name.endswith("-low") else 520)
                self.assertEqual((png.width, png.height), want, f"{theme} {name}")


if __name__ == "__main__":
    ss.main("tobra")
