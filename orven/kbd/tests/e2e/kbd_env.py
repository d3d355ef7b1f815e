"""A private world for one run of orven-kbd: a temporary HOME and XDG tree,
a fixture root for the system directories, and fake system commands first
(and alone) on PATH.

Every fake appends one line per call to a shared log: its name, then each
argument in brackets, so empty words show ("setxkbmap [-option] []").
fcitx5-remote is driven by a state file: -n prints the current input method
(failing when there is none), -s writes it. A fake fails when its
"<name>.exit" file holds a status, or when one of its arguments equals a
line of "<name>.fail-words".
"""

import functools
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[4] / "testing"))
import suite_support as ss  # noqa: E402
wait_for = ss.wait_for

FAKE_SCRIPT = r"""#!/bin/sh
name=${0##*/}
state="$KBD_FAKE_STATE"
line=$name
for word in "$@"; do line="$line [$word]"; done
printf '%s\n' "$line" >> "$KBD_FAKE_LOG"
if [ "$name" = fcitx5 ]; then
  printf 'fcitx5-env [ORVEN_KBD_BACKEND=%s] [GTK_IM_MODULE=%s] [QT_IM_MODULE=%s] [XMODIFIERS=%s] [SDL_IM_MODULE=%s]\n' \
    "$ORVEN_KBD_BACKEND" "$GTK_IM_MODULE" "$QT_IM_MODULE" "$XMODIFIERS" "$SDL_IM_MODULE" >> "$KBD_FAKE_LOG"
fi
if [ -f "$state/$name.fail-words" ]; then
  while read -r fail; do
    for word in "$@"; do [ "$word" = "$fail" ] && exit 1; done
  done < "$state/$name.fail-words"
fi
if [ -f "$state/$name.exit" ]; then
  read -r status < "$state/$name.exit"
  exit "$status"
fi
if [ "$name" = fcitx5-remote ]; then
  case "$1" in
    -n) [ -s "$state/fcitx5_im" ] || exit 1
        read -r im < "$state/fcitx5_im"; printf '%s\n' "$im" ;;
    -s) printf '%s\n' "$2" > "$state/fcitx5_im" ;;
  esac
fi
exit 0
"""

ALL_FAKES = ("setxkbmap", "fcitx5", "fcitx5-remote", "dbus-update-activation-environment", "systemctl")


class KbdWorld:
    def __init__(self, program, fakes=ALL_FAKES):
        self.program = program
        self.root = tempfile.mkdtemp(prefix="orven-kbd-e2e-")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.root, "config")
        self.data = os.path.join(self.root, "data")
        self.sysroot = os.path.join(self.root, "sysroot")
        self.bin = os.path.join(self.root, "bin")
        self.state = os.path.join(self.root, "state")
        self.log = os.path.join(self.root, "fake.log")
        for d in (self.home, self.config, self.data, self.sysroot, self.bin, self.state):
            os.makedirs(d)
        open(self.log, "w").close()
        for name in fakes:
            self.add_fake(name)
        self.add_ps_filter()
        self.children = []

    # -- fakes -----------------------------------------------------------
    def add_fake(self, name, directory=None):
        path = os.path.join(directory or self.bin, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(FAKE_SCRIPT)
        os.chmod(path, 0o755)
        return path

    def add_ps_filter(self):
        """The real ps, which orven-kbd needs to find processes by name, behind
        a filter that passes only the suite's process names: on a busy machine
        the full list would not fit the program's capture buffer."""
        real = shutil.which("ps") or "/bin/ps"
        grep = shutil.which("grep") or "/bin/grep"
        path = os.path.join(self.bin, "ps")
        with open(path, "w") as f:
            f.write("#!/bin/sh\nout=$(%s \"$@\") || exit $?\n"
                    "printf '%%s\\n' \"$out\" | %s -E '^ *1 |statusd|vkbd'\nexit 0\n" % (real, grep))
        os.chmod(path, 0o755)

    def remove_fake(self, name):
        os.unlink(os.path.join(self.bin, name))

    def set_state(self, name, text):
        with open(os.path.join(self.state, name), "w") as f:
            f.write(text + "\n")

    def clear_state(self, name):
        try:
            os.unlink(os.path.join(self.state, name))
        except FileNotFoundError:
            pass

    def fcitx5_running(self, im):
        if im is None:
            self.clear_state("fcitx5_im")
        else:
            self.set_state("fcitx5_im", im)

    def calls(self, name=None):
        """Logged calls, each a list of words (name first); only `name`'s when given."""
        with open(self.log) as f:
            lines = [ln.rstrip("\n") for ln in f if ln.strip()]
        result = []
        for ln in lines:
            head, _, rest = ln.partition(" ")
            words = [head] + parse_brackets(rest)
            if name is None or head == name:
                result.append(words)
        return result

    def clear_log(self):
        open(self.log, "w").close()

    # -- files -----------------------------------------------------------
    def path(self, *parts):
        return os.path.join(*parts)

    def conf_path(self):
        return os.path.join(self.config, "orven", "keyboard.conf")

    def write_conf(self, text):
        os.makedirs(os.path.join(self.config, "orven"), exist_ok=True)
        with open(self.conf_path(), "w") as f:
            f.write(text)

    def write(self, path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    # -- running ---------------------------------------------------------
    def env(self, extra=None, display=None):
        env = {
            "PATH": self.bin,
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "ORVEN_KBD_TEST_ROOT": self.sysroot,
            "KBD_FAKE_LOG": self.log,
            "KBD_FAKE_STATE": self.state,
            "ORVEN_NO_DBUS": "1",
            "ORVEN_NO_SIGNAL": "1",
            "LANG": "C.UTF-8",
        }
        if display:
            env["DISPLAY"] = display
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        if extra:
            for key, value in extra.items():
                if value is None:
                    env.pop(key, None)
                else:
                    env[key] = value
        return env

    def run(self, *args, env=None, display=None, timeout=60):
        return subprocess.run([self.program] + list(args), env=self.env(env, display),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              stdin=subprocess.DEVNULL, timeout=timeout)

    # -- signal watchers -------------------------------------------------
    def start_named_sleeper(self, name):
        """A copy of sleep under `name`, to see which signal reaches it."""
        path = os.path.join(self.root, "sleepers", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if not os.path.exists(path):
            shutil.copy(shutil.which("sleep") or "/bin/sleep", path)
        proc = subprocess.Popen([path, "300"], stdin=subprocess.DEVNULL)
        self.children.append(proc)
        wait_for(lambda: comm_of(proc.pid) == name[:15], what="sleeper " + name)
        return proc

    def close(self):
        for proc in self.children:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def comm_of(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return None


def parse_brackets(text):
    words, i = [], 0
    while i < len(text):
        if text[i] == "[":
            end = text.find("] [", i)
            if end < 0:
                end = len(text) - 1 if text.endswith("]") else len(text)
            words.append(text[i + 1:end])
            i = end + 2
        else:
            i += 1
    return words


def ended_by(proc, timeout=20.0):
    """The signal that ended proc, or None when it is still running after timeout."""
    try:
        status = proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return -status if status < 0 else 0


def still_running(proc, grace=1.0):
    time.sleep(grace)
    return proc.poll() is None


SIGUSR1 = signal.SIGUSR1
SIGHUP = signal.SIGHUP


def deadline_sensitive(test):
    """For tests that need orven-kbd's fcitx5-remote query (a 350 ms deadline
    of the program's own) answered: a heavily loaded machine can miss it, and
    fcitx5 then counts as not running. Such a test gets two more tries in a
    fresh world; a real fault fails all three."""
    @functools.wraps(test)
    def retried(self, *args, **kwargs):
        for attempt in range(3):
            try:
                return test(self, *args, **kwargs)
            except AssertionError:
                if attempt == 2:
                    raise
                self.doCleanups()
                self.setUp()
    return retried


class KbdTestCase(unittest.TestCase):
    """Each test gets a fresh world, and its own X server when `with_x`."""

    with_x = False
    screen = (640, 480)

    def setUp(self):
        self.program = ss.ARGS.kbd  # orven-kbd and the X probe helper, from the command line
        self.xprobe = getattr(ss.ARGS, "xprobe", None)
        self.w = KbdWorld(self.program)
        self.addCleanup(self.w.close)
        if self.with_x:
            self.xs = ss.XSession(*self.screen).start()
            self.addCleanup(self.xs.close)


def main(*programs):
    """Runs a test file: `script.py --kbd ORVEN_KBD [--xprobe XPROBE] [unittest args]`."""
    ss.main("kbd", *programs)
