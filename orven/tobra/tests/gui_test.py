#!/usr/bin/env python3
"""orven-tobra end to end: the real program in its own Xvfb, driven by
xdotool, with fakes first on PATH (password checker, xclip, zbarimg) that
log what they get. Results are read from the vault (through the independent
Python reader), the fakes' logs, the toolkit's event log and screenshots.

    gui_test.py --program PATH --case NAME"""

import argparse
import base64
import os
import pathlib
import shutil
import stat
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import vault_peer  # noqa: E402

sys.path.insert(0, str(HERE.parents[2] / "tovui" / "testing"))
import xsession  # noqa: E402

KEY = "Corr3ct-Horse-Battery"
SECRET = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"
HOTP_SECRET = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"
URI = f"otpauth://totp/ACME%20Co:alice%40example.org?secret={SECRET}&issuer=ACME%20Co"


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


FAKE_CHECKER = """#!/bin/sh
# Logs its argument and the length of what it read, never the text.
bytes=$(head -c 4096 | wc -c)
printf '%s %s\\n' "$*" "$bytes" >> "$TOBRA_TEST_LOGS/checker.log"
case "$TOBRA_TEST_CHECKER" in
  login) exit 0 ;;
  fail) exit 3 ;;
  hang) exec sleep 613 ;;
esac
exit 1
"""

FAKE_XCLIP = """#!/bin/sh
printf '%s|%s|' "$(date +%s)" "$(basename "$0") $*" >> "$TOBRA_TEST_LOGS/clip.log"
cat >> "$TOBRA_TEST_LOGS/clip.log"
printf '\\n' >> "$TOBRA_TEST_LOGS/clip.log"
"""

FAKE_ZBARIMG = """#!/bin/sh
printf '%s\\n' "$*" >> "$TOBRA_TEST_LOGS/zbarimg.log"
echo "QR-Code:ignored line"
echo "$TOBRA_TEST_QR"
"""


class Env:
    """Temp HOME/XDG tree, fakes on PATH, one program run at a time."""

    def __init__(self, xs, program, tmp):
        self.xs, self.program, self.tmp = xs, program, pathlib.Path(tmp)
        for d in ("home", "data", "config", "fakes", "logs", "tools"):
            (self.tmp / d).mkdir(parents=True)
        # The fakes' own tools, without the real clipboard writers and
        # checker that live beside them in /usr/bin.
        for tool in ("sh", "head", "wc", "date", "cat", "basename", "sleep", "printf"):
            real = shutil.which(tool, path="/usr/bin:/bin")
            (self.tmp / "tools" / tool).symlink_to(real)
        self.vault = self.tmp / "data" / "orven" / "tobra" / "vault.enc"
        self.extra = {}
        self.fake("orven-checkpw", FAKE_CHECKER)
        self.fake("xclip", FAKE_XCLIP)
        self.fake("xsel", FAKE_XCLIP)
        self.fake("zbarimg", FAKE_ZBARIMG)
        self.app = None
        self.runs = 0
        self.inputs = set()  # files the test wrote itself (they hold secrets)

    def fake(self, name, text):
        path = self.tmp / "fakes" / name
        path.write_text(text)
        path.chmod(0o755)

    def remove_fake(self, name):
        (self.tmp / "fakes" / name).unlink()

    def env(self):
        e = {
            "HOME": str(self.tmp / "home"),
            "XDG_DATA_HOME": str(self.tmp / "data"),
            "XDG_CONFIG_HOME": str(self.tmp / "config"),
            "PATH": f"{self.tmp / 'fakes'}:{self.tmp / 'tools'}",
            "TOVUI_LOG": str(self.tmp / "logs" / "tovui.log"),
            "TOBRA_TEST_LOGS": str(self.tmp / "logs"),
        }
        e.pop("ORVEN_TOBRA_VERIFY_PW_CMD", None)
        e.update(self.extra)
        return e

    def start(self, args=(), png=True, theme=None):
        self.runs += 1
        env = self.env()
        if theme:
            env["TOVUI_THEME"] = theme
        if os.environ.get("TOBRA_TEXT_SCALE"):  # for looking at the screens by hand
            env["TOVUI_TEXT_SCALE"] = os.environ["TOBRA_TEXT_SCALE"]
        out = open(self.tmp / "logs" / f"stdout.{self.runs}", "wb")
        err = open(self.tmp / "logs" / f"stderr.{self.runs}", "wb")
        self.png = str(self.tmp / "logs" / "shot.png") if png else None
        # Keep the session's own environment from naming a checker.
        self.xs.env.pop("ORVEN_TOBRA_VERIFY_PW_CMD", None)
        self.app = self.xs.launch([self.program, *args], env=env, png=self.png, stdout=out, stderr=err)
        self.wid = self.xs.wait_window(cls="orven-tobra")
        self.xs.xdotool("windowfocus", "--sync", self.wid, check=False)
        self.mark = len(self.log_lines())
        return self.app

    def quit(self):
        self.xs.key("ctrl+q")
        status = self.app.wait(timeout=30)
        check(status == 0, f"exit status {status}")

    # -- what the program showed --------------------------------------------
    def log_lines(self):
        try:
            return (self.tmp / "logs" / "tovui.log").read_text().splitlines()
        except FileNotFoundError:
            return []

    def toasts(self):
        return [l.split("\t", 2)[2] for l in self.log_lines()[self.mark:] if l.startswith("toast\t")]

    def wait_toast(self, text, timeout=90):
        xsession.wait_for(lambda: text in self.toasts(), timeout, what=f"toast {text!r} (have {self.toasts()})")
        self.mark = len(self.log_lines())

    def no_toast(self, text, seconds=1.5):
        time.sleep(seconds)
        check(text not in self.toasts(), f"unexpected toast {text!r}")

    def settle(self):
        """Returns once the program has handled what was sent before: it
        answers a screenshot request only from its idle loop, and the second
        request comes after the loop has drained the queued key events."""
        self.xs.screenshot(self.app, timeout=120)
        self.xs.screenshot(self.app, timeout=120)

    def screenshot(self, name):
        path = self.xs.screenshot(self.app)
        dest = self.tmp.parent / f"tobra-{name}.png"
        shutil.copy(path, dest)
        return xsession.read_png(str(dest))

    def logfile(self, name):
        try:
            return (self.tmp / "logs" / name).read_text()
        except FileNotFoundError:
            return ""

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
        subprocess.run(["/usr/bin/xclip", "-loops", "1", "-selection", "clipboard", "-i"], input=text.encode(),
                       env=self.xs.env, check=True, timeout=20)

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

    def read_vault(self, key=KEY):
        return vault_peer.read(str(self.vault), key)


def oath_totp(secret, t, digits=6):
    return subprocess.run(["oathtool", "--totp", "-b", "-d", str(digits), "-N", f"@{t}", secret],
                          capture_output=True, text=True, check=True).stdout.strip()


def oath_hotp(secret, counter, digits=6):
    return subprocess.run(["oathtool", "--hotp", "-b", "-d", str(digits), "-c", str(counter), secret],
                          capture_output=True, text=True, check=True).stdout.strip()


# ---------------------------------------------------------------- cases


def case_help(env):
    for args in (["--help"], ["-h"], ["--vault", "x", "--help"]):
        p = subprocess.run([env.program, *args], capture_output=True, text=True, timeout=30,
                           env={"PATH": "/usr/bin:/bin", "HOME": str(env.tmp / "home")})
        check(p.returncode == 0, f"{args}: status {p.returncode}")
        check(p.stdout == "Usage: orven-tobra [--fullscreen | --vault PATH | --help]\n", f"{args}: {p.stdout!r}")
    # No display: the window cannot be created; "--vault --help" takes
    # "--help" as the vault path and so starts normally.
    for args in ([], ["--vault", "--help"], ["--vault"]):
        p = subprocess.run([env.program, *args], capture_output=True, text=True, timeout=30,
                           env={"PATH": "/usr/bin:/bin", "HOME": str(env.tmp / "home")})
        check(p.returncode == 1 and p.stdout == "", f"no display {args}: status {p.returncode} {p.stdout!r}")


def case_setup(env):
    env.start()
    env.setup_vault()
    env.wait_toast("Encrypted vault created")
    check(env.vault.stat().st_size == 60, "empty vault is 60 bytes")
    check(stat.S_IMODE(env.vault.stat().st_mode) == 0o600, "vault mode 0600")
    for d in (env.vault.parent, env.vault.parent.parent):
        check(stat.S_IMODE(d.stat().st_mode) == 0o700, f"{d} mode 0700")
    check(env.read_vault() == [], "python opens the new vault")
    log = env.logfile("checker.log").split()
    check(log[-1] == str(len(KEY) + 1), f"checker read key and LF: {log}")
    env.quit()
    # --vault wins over the environment; the vault path's file decides the view.
    other = env.tmp / "other" / "v.enc"
    env.extra["ORVEN_TOBRA_VAULT_PATH"] = str(env.tmp / "ignored.enc")
    env.start(["--vault", str(other)])
    env.setup_vault("other key 1")
    env.wait_toast("Encrypted vault created")
    check(other.exists() and not (env.tmp / "ignored.enc").exists(), "--vault path used")
    env.quit()


def case_refusals(env):
    env.start()
    # Mismatch, short key: no checker run, no vault.
    env.type(KEY)
    env.key("Return")
    env.type(KEY + "x")
    env.key("Return")
    time.sleep(1)
    env.key("ctrl+u", "shift+Tab", "ctrl+u")
    env.setup_vault("abc")
    time.sleep(1)
    check(not env.vault.exists(), "mismatch and short key create nothing")
    check(env.logfile("checker.log") == "", "checker not asked for refused keys")
    for mode in ("login", "fail"):
        env.key("ctrl+u", "shift+Tab", "ctrl+u")
        env.extra["TOBRA_TEST_CHECKER"] = mode
        env.quit()
        env.start()
        env.setup_vault()
        xsession.wait_for(lambda: env.logfile("checker.log").count("\n") >= (1 if mode == "login" else 2), 30,
                          what="checker run")
        time.sleep(0.5)
        check(not env.vault.exists(), f"checker {mode}: no vault")
    env.quit()
    # No checker anywhere.
    env.remove_fake("orven-checkpw")
    env.extra.pop("TOBRA_TEST_CHECKER")
    env.start()
    env.setup_vault()
    time.sleep(1.5)
    check(not env.vault.exists(), "no checker: no vault")
    env.quit()
    # A checker that hangs is killed at the bound and the window answers again.
    env.fake("orven-checkpw", FAKE_CHECKER)
    env.extra["TOBRA_TEST_CHECKER"] = "hang"
    env.start()
    env.setup_vault()
    t0 = time.monotonic()
    time.sleep(1)
    env.key("ctrl+q")
    status = env.app.wait(timeout=60)
    took = time.monotonic() - t0
    check(status == 0 and 8 <= took <= 40, f"hung checker bounded: {took:.1f}s, status {status}")
    check(not env.vault.exists(), "hung checker: no vault")
    check(not processes_running("sleep\x00613"), "hung checker killed")
    # With the checker named by the environment variable (exits 1): created.
    env.remove_fake("orven-checkpw")
    custom = env.tmp / "mychecker"
    custom.write_text(FAKE_CHECKER)
    custom.chmod(0o755)
    env.extra["ORVEN_TOBRA_VERIFY_PW_CMD"] = str(custom)
    env.extra.pop("TOBRA_TEST_CHECKER")
    env.start()
    env.setup_vault()
    env.wait_toast("Encrypted vault created")
    env.quit()


def case_accounts(env):
    env.start()
    env.setup_vault()
    env.wait_toast("Encrypted vault created")
    env.add_by_uri()
    entries = env.read_vault()
    check(len(entries) == 1, f"one account: {entries}")
    e = entries[0]
    check((e["issuer"], e["account"], e["secret"], e["type"]) == ("ACME Co", "alice@example.org", SECRET, 0),
          f"account from URI: {e}")
    first_id = e["id"]
    # Edit keeps the id.
    env.key("e")
    env.key("ctrl+u")
    env.type("Renamed")
    env.key("ctrl+s")
    env.wait_toast("Account updated")
    e = env.read_vault()[0]
    check(e["issuer"] == "Renamed" and e["id"] == first_id, f"edit keeps id: {e}")
    # A second account, then delete the first.
    env.add_by_uri(f"otpauth://totp/Second:bob?secret={HOTP_SECRET}")
    check(len(env.read_vault()) == 2, "two accounts")
    env.key("k")  # selection up to the first
    env.key("d")
    env.key("Return")
    env.wait_toast("Account deleted")
    left = env.read_vault()
    check([x["issuer"] for x in left] == ["Second"], f"deleted: {left}")
    # Lock and unlock.
    env.key("l")
    env.wait_toast("Vault locked")
    env.unlock()
    check(env.is_unlocked(), "unlocked with the right key")
    env.unlock()
    env.quit()


def case_copy(env):
    env.start()
    env.setup_vault()
    env.wait_toast("Encrypted vault created")
    env.add_by_uri()
    env.key("c")
    env.wait_toast("Code copied to clipboard")
    when, argv, code = env.logfile("clip.log").splitlines()[-1].split("|")
    check(argv == "xclip -selection clipboard -i", f"xclip argv {argv!r}")
    t = int(when)
    check(code in (oath_totp(SECRET, t), oath_totp(SECRET, t - 3)), f"TOTP {code} equals oathtool's")
    # HOTP: the code for counter 0, then the counter is saved as 1.
    env.add_hotp("Counter", HOTP_SECRET)
    env.key("c")
    env.wait_toast("Copied code & incremented HOTP counter")
    code = env.logfile("clip.log").splitlines()[-1].split("|")[2]
    check(code == oath_hotp(HOTP_SECRET, 0), f"HOTP code {code}")
    hotp = [e for e in env.read_vault() if e["type"] == 1][0]
    check(hotp["counter"] == 1, f"counter saved: {hotp}")
    env.key("r")
    env.wait_toast("HOTP counter incremented")
    check([e for e in env.read_vault() if e["type"] == 1][0]["counter"] == 2, "Next +1 saved")
    env.quit()
    # Without xclip, xsel is used.
    env.remove_fake("xclip")
    env.start()
    env.unlock()
    env.key("j")
    env.key("c")
    env.wait_toast("Copied code & incremented HOTP counter")
    _, argv, code = env.logfile("clip.log").splitlines()[-1].split("|")
    check(argv == "xsel --clipboard --input", f"xsel argv {argv!r}")
    check(code == oath_hotp(HOTP_SECRET, 2), "xsel got the code")
    env.quit()


def case_import(env):
    text = env.tmp / "home" / "codes.TXT"
    env.inputs.add(text)
    text.write_text("my codes\n\n  " + URI.replace("ACME%20Co:", "Text:") + "  \nlater line\n")
    env.extra["TOVUI_FILE_DIALOG_REPLY"] = str(text)
    env.start()
    env.setup_vault()
    env.wait_toast("Encrypted vault created")
    env.key("ctrl+o")
    env.wait_toast("Imported account — review and Save")
    env.key("ctrl+s")
    env.wait_toast("Account saved")
    check(env.read_vault()[0]["account"] == "alice@example.org", "imported from text file")
    env.quit()
    env.extra["TOBRA_TEST_QR"] = URI
    image = env.tmp / "home" / "-qr.jpg"
    image.write_bytes(b"\xff\xd8\xff not really")
    env.extra["TOVUI_FILE_DIALOG_REPLY"] = str(image)
    env.start()
    env.unlock()
    env.key("ctrl+o")
    env.wait_toast("Imported account — review and Save")
    env.key("ctrl+s")
    env.wait_toast("Account saved")
    args = env.logfile("zbarimg.log").split()
    check(args == ["--quiet", "--raw", str(image)], f"zbarimg argv {args}")
    check(len(env.read_vault()) == 2, "imported from image")
    env.quit()


def case_lockout(env):
    env.start()
    env.setup_vault()
    env.wait_toast("Encrypted vault created")
    env.quit()
    env.start()
    for i in range(5):
        env.unlock("wrong key")
        env.settle()
        time.sleep({2: 1.5, 3: 2.5}.get(i, 0))  # past the 1 s and 2 s lock-outs
    # The fifth wrong key locks out for 5 s: the right key is refused at once ...
    env.unlock()
    env.settle()
    check(not env.is_unlocked(expect=False), "refused during the lock-out")
    time.sleep(6)
    env.unlock()
    check(env.is_unlocked(), "accepted after the lock-out")
    env.quit()


def case_chkey(env):
    env.start()
    env.setup_vault()
    env.wait_toast("Encrypted vault created")
    env.add_by_uri()
    env.open_master_key()
    env.type(KEY)
    env.key("Return")
    env.type("new master key")
    env.key("Return")
    env.type("new master key")
    env.key("Return")
    env.wait_toast("Master key updated & vault re-encrypted")
    try:
        env.read_vault(KEY)
        check(False, "old key must not open the vault")
    except Exception as exc:
        check(type(exc).__name__ == "InvalidTag", f"old key refused: {exc!r}")
    check(len(env.read_vault("new master key")) == 1, "new key opens the vault")
    env.quit()


def case_security(env):
    """The secret enters through a file import, is saved, shown (masked) and
    copied; after the lock neither it nor the master key is in the process."""
    text = env.tmp / "home" / "one.uri"
    env.inputs.add(text)
    text.write_text(URI + "\n")
    env.extra["TOVUI_FILE_DIALOG_REPLY"] = str(text)
    env.start()
    env.setup_vault()
    env.wait_toast("Encrypted vault created")
    env.key("ctrl+o")
    env.wait_toast("Imported account — review and Save")
    env.key("ctrl+s")
    env.wait_toast("Account saved")
    env.key("c")
    env.wait_toast("Code copied to clipboard")
    env.key("l")
    env.wait_toast("Vault locked")
    text.unlink()
    mem = read_process_memory(env.app.pid)
    check(len(mem) > 1 << 20, "process memory read")
    for s in (KEY, SECRET):
        check(s.encode() not in mem, f"{s[:4]}... still in memory after lock")
    env.quit()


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


def case_screenshots(env):
    for theme in ("dark", "light"):
        shots = {}
        env.start(theme=theme)
        shots["setup"] = env.screenshot(f"{theme}-setup")
        env.xs.xdotool("windowsize", env.wid, 680, 400)
        env.settle()
        shots["setup-low"] = env.screenshot(f"{theme}-setup-low")
        env.xs.xdotool("windowsize", env.wid, 680, 520)
        env.settle()
        env.setup_vault()
        env.wait_toast("Encrypted vault created")
        shots["empty"] = env.screenshot(f"{theme}-empty-list")
        env.add_by_uri()
        env.add_hotp("Counter", HOTP_SECRET)
        shots["list"] = env.screenshot(f"{theme}-list")
        env.key("a")
        shots["form"] = env.screenshot(f"{theme}-form")
        env.type("otpauth://hotp/x")
        env.key("Return")
        env.key("Tab", "Tab", "Tab")
        env.key("ctrl+s")
        shots["form-error"] = env.screenshot(f"{theme}-form-error")
        # The form is taller than the window: the message line is scrolled
        # into its viewport (x 60..620, y 48..462 at 680x520), in red.
        check(red_pixels(shots["form-error"], 60, 48, 620, 462) > 20, f"{theme}: form error visible")
        env.key("Escape")
        env.open_master_key()
        env.type("wrong")
        env.key("Return", "Return", "Return")
        env.settle()
        shots["chkey"] = env.screenshot(f"{theme}-chkey")
        env.key("Escape")
        env.xs.xdotool("windowsize", env.wid, 460, 520)
        env.settle()
        shots["compact-list"] = env.screenshot(f"{theme}-compact-list")
        env.key("Return")
        shots["compact-detail"] = env.screenshot(f"{theme}-compact-detail")
        env.key("Escape")
        env.xs.xdotool("windowsize", env.wid, 680, 520)
        env.settle()
        env.key("d")
        shots["delete"] = env.screenshot(f"{theme}-delete")
        env.key("Escape")
        env.key("l")
        env.wait_toast("Vault locked")
        shots["unlock"] = env.screenshot(f"{theme}-unlock")
        env.quit()
        env.vault.unlink()
        for name, png in shots.items():
            want = (460 if name.startswith("compact") else 680, 400 if name.endswith("-low") else 520)
            check((png.width, png.height) == want, f"{theme} {name}: size {png.width}x{png.height}")


def red_pixels(png, x0, y0, x1, y1):
    """Pixels in the rectangle whose red stands clearly above green and blue."""
    count = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b, _ = png.pixel(x, y)
            if r - g > 100 and r - b > 100:
                count += 1
    return count


def no_secrets_in_tree(env):
    """stdout, stderr, the toolkit log, the fakes' logs and every other file
    of the run's tree hold neither a master key nor a secret."""
    secrets = [KEY, SECRET, HOTP_SECRET, "new master key", "other key 1"]
    for root, _, files in os.walk(env.tmp):
        for name in files:
            path = pathlib.Path(root) / name
            if path in env.inputs or name.endswith((".enc", ".png")) or not path.is_file() or path.is_symlink():
                continue
            if path.parent == env.tmp / "fakes" or path.parent == env.tmp / "tools":
                continue
            data = path.read_bytes()
            for s in secrets:
                check(s.encode() not in data, f"{s[:4]}... found in {path}")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--case", required=True, choices=sorted(CASES))
    args = ap.parse_args()
    top = tempfile.mkdtemp(prefix=f"tobra-gui-{args.case}-")
    ok = False
    env = None
    try:
        with xsession.XSession() as xs:
            env = Env(xs, args.program, os.path.join(top, "t"))
            CASES[args.case](env)
            no_secrets_in_tree(env)
        ok = True
    except (Failure, TimeoutError) as exc:
        print("FAIL:", exc)
        try:
            if env.app and env.app.running():
                print("screenshot:", env.screenshot("failure"))
        except Exception:
            pass
        for name in sorted(os.listdir(os.path.join(top, "t", "logs"))):
            if name.startswith("stderr") or name == "tovui.log":
                print(f"--- {name}")
                print(open(os.path.join(top, "t", "logs", name), errors="replace").read()[-3000:])
    finally:
        if ok and not os.environ.get("TOBRA_KEEP"):
            shutil.rmtree(top, ignore_errors=True)
        else:
            print("kept", top)
    print(f"tobra gui {args.case}: {'passed' if ok else 'FAILED'}")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
