"""What orven-kbd's end-to-end tests add to the suite's test support: a
world whose PATH holds only the fakes of the system commands (and a filtered
ps), a fixture root for the system directories, fakes driven by state files.

fcitx5-remote keeps the current input method in a state file: -n prints it
(failing when there is none), -s writes it. A fake fails when its
"<name>.exit" state file holds a status, or when one of its arguments equals
a line of "<name>.fail-words". fcitx5 also logs, as a call of
"fcitx5-env", the input method variables it was started with.
"""

import functools
import os
import pathlib
import shlex
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[4] / "testing"))
import suite_support as ss  # noqa: E402
wait_for = ss.wait_for
files_below = ss.files_below

FAKE_SCRIPT = r"""state={state}
name=${{0##*/}}
if [ "$name" = fcitx5 ]; then
  {bin}/fcitx5-env "ORVEN_KBD_BACKEND=$ORVEN_KBD_BACKEND" "GTK_IM_MODULE=$GTK_IM_MODULE" \
    "QT_IM_MODULE=$QT_IM_MODULE" "XMODIFIERS=$XMODIFIERS" "SDL_IM_MODULE=$SDL_IM_MODULE"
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


class KbdWorld(ss.World):
    def __init__(self, program, fakes=ALL_FAKES):
        super().__init__(prefix="orven-kbd-e2e-", isolated=True)
        self.program = program
        self.sysroot = self.path("sysroot")
        self.state = self.path("fake-state")
        os.makedirs(self.sysroot)
        os.makedirs(self.state)
        self.env["ORVEN_KBD_TEST_ROOT"] = self.sysroot
        self.fake_script = FAKE_SCRIPT.format(state=shlex.quote(self.state), bin=shlex.quote(str(self.bin)))
        for name in fakes:
            self.add_fake(name)
        # Where fcitx5 logs its variables; the program never calls it.
        self.fake("fcitx5-env")
        self.add_ps_filter()

    # -- fakes -----------------------------------------------------------
    def add_fake(self, name, directory=None):
        """A fake on PATH, or in directory (off PATH)."""
        self.fake(name, self.fake_script)
        if directory:
            os.makedirs(directory, exist_ok=True)
            os.rename(self.bin / name, os.path.join(directory, name))

    def add_ps_filter(self):
        """The real ps, which orven-kbd needs to find processes by name, behind
        a filter that passes only the suite's process names: on a busy machine
        the full list would not fit the program's capture buffer. A tool, not
        a fake: its runs are not logged."""
        real = shutil.which("ps", path="/usr/bin:/bin")
        grep = shutil.which("grep", path="/usr/bin:/bin")
        self.write("tools/ps", "#!/bin/sh\nout=$(%s \"$@\") || exit $?\n"
                   "printf '%%s\\n' \"$out\" | %s -E '^ *1 |statusd|vkbd'\nexit 0\n" % (real, grep), 0o755)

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

    def words(self, name=None):
        """The logged calls (only `name`'s when given), each its words with the name first."""
        return [[c.name] + c.args for c in self.calls(name)]

    # -- files -----------------------------------------------------------
    def conf_path(self):
        return os.path.join(self.config, "orven", "keyboard.conf")

    def write_conf(self, text):
        self.write(self.conf_path(), text)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    # -- running ---------------------------------------------------------
    def kbd(self, *args, env=None, display=None, timeout=60):
        """Runs orven-kbd without a window; env adds variables or, with None, removes them."""
        extra = dict(env or {})
        if display:
            extra["DISPLAY"] = display
        return self.run([self.program] + list(args), env=extra, timeout=timeout)

    # -- signal watchers -------------------------------------------------
    def start_named_sleeper(self, name):
        """A copy of sleep under `name`, to see which signal reaches it."""
        path = self.path("sleepers", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if not os.path.exists(path):
            shutil.copy(shutil.which("sleep", path="/usr/bin:/bin"), path)
        proc = self.start([path, "300"])
        wait_for(lambda: comm_of(proc.pid) == name[:15], what="sleeper " + name)
        return proc


def comm_of(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return None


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


class KbdTestCase(ss.SuiteCase):
    """Each test gets a fresh world, and its own X server when `with_x`."""

    with_x = False
    screen = (640, 480)

    def setUp(self):
        self.program = ss.ARGS.kbd  # orven-kbd and the X probe helper, from the command line
        self.xprobe = getattr(ss.ARGS, "xprobe", None)
        self.w = KbdWorld(self.program)
        self.addCleanup(self.w.close)
        if self.with_x:
            self.xs = self.xsession(*self.screen)


def main(*programs):
    """Runs a test file: `script.py --kbd ORVEN_KBD [--xprobe XPROBE] [unittest args]`."""
    ss.main("kbd", *programs)
