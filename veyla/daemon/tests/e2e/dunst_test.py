#!/usr/bin/env python3
"""The daemon's popups against the real notifier: Debian's dunst on the
test's own Xvfb, on a private session bus started by dbus-run-session (the
script runs itself again under it; the user's own bus is never reached).
dunst's context menu is a small script that picks the action named in a
file, so `dunstctl context` answers a popup as a user picking from the menu
would. A dunst rule logs every notification it shows. The player and the
organizer stay fakes."""

import json
import os
import shutil
import subprocess
import sys
import time

from veylad_support import local_of, main, ss, tree, tz_for, vevent, wait_for

TOOLS = ("dunst", "dunstify", "dunstctl", "dbus-run-session", "dbus-send")
INNER = "VEYLA_TEST_PRIVATE_BUS"

MENU_SCRIPT = """#!{python}
import sys
menu = sys.stdin.read()
with open({menu_log!r}, "a") as f:
    f.write(menu + "\\x1e")
want = open({want!r}).read().strip()
for line in menu.splitlines():
    if line.endswith("," + want + "]"):
        print(line)
        break
"""

SHOWN_SCRIPT = """#!{python}
import json, os
record = {{k[6:].lower(): v for k, v in os.environ.items() if k.startswith("DUNST_")}}
with open({shown_log!r}, "a") as f:
    f.write(json.dumps(record) + "\\n")
"""


class Dunst:
    """dunst on its own Xvfb, with a scripted context menu and a log of
    what it shows; a veylad tree whose dunstify is the real one."""

    def __init__(self):
        self.xs = ss.XSession(1024, 768).start()
        self.t = tree()
        self.dunst = None
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        t = self.t
        t.remove_fake("dunstify")
        os.symlink(shutil.which("dunstify"), t.bin / "dunstify")
        self.bus = {"DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"]}
        t.env.update(self.bus)
        self.want = t.path("want")
        self.menu_log = t.path("menus.log")
        self.shown_log = t.path("shown.log")
        self._script("menu", MENU_SCRIPT.format(python=sys.executable, menu_log=self.menu_log, want=self.want))
        self._script("shown", SHOWN_SCRIPT.format(python=sys.executable, shown_log=self.shown_log))
        with open(t.path("dunstrc"), "w") as f:
            f.write(f"[global]\n    dmenu = {t.path('menu')}\n    font = DejaVu Sans 10\n    width = 420\n"
                    f"[veyla]\n    appname = Veyla\n    script = {t.path('shown')}\n")
        self.env = dict(self.xs.env, HOME=str(t.home), XDG_CONFIG_HOME=t.path("home", ".config"), **self.bus)
        with open(t.path("dunst.log"), "w") as log:
            self.dunst = subprocess.Popen(["dunst", "-config", t.path("dunstrc")], env=self.env, cwd=t.root,
                                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        # Nothing may call the notifier before this dunst owns its name: the
        # bus would start another one from its service file.
        wait_for(self._owned, what="dunst on the bus")

    def _script(self, name, text):
        path = self.t.path(name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)

    def _owned(self):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                            "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.Notifications"],
                           env=self.env, capture_output=True, text=True, timeout=10)
        return "boolean true" in r.stdout

    def ctl(self, *args):
        r = subprocess.run(["dunstctl", *args], env=self.env, capture_output=True, text=True, timeout=10)
        assert r.returncode == 0, (args, r.stderr)
        return r.stdout.strip()

    def displayed(self):
        return int(self.ctl("count", "displayed"))

    def shown(self):
        try:
            with open(self.shown_log) as f:
                return [json.loads(line) for line in f]
        except FileNotFoundError:
            return []

    def menus(self):
        try:
            with open(self.menu_log) as f:
                return [m for m in f.read().split("\x1e") if m]
        except FileNotFoundError:
            return []

    def pick(self, action):
        with open(self.want, "w") as f:
            f.write(action + "\n")
        menus = len(self.menus())
        self.ctl("context")
        return wait_for(lambda: self.menus()[menus:], what=f"the menu for {action}")[0]

    def show_test_alarm(self):
        """`veylad --test` and the popup it puts on screen."""
        shown = len(self.shown())
        r = self.t.cli("--test")
        assert (r.returncode, r.stdout) == (0, "OK TEST_ALARM\n"), r
        popup = wait_for(lambda: self.shown()[shown:], what="the popup shown")[0]
        wait_for(lambda: self.displayed() == 1, what="one popup on screen")
        return popup

    def close(self):
        if self.dunst:
            self.dunst.terminate()
            self.dunst.wait(timeout=10)
        self.t.close()
        self.xs.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def test_test_alarm_shows_one_popup_and_dismiss_removes_it():
    with Dunst() as d:
        d.t.write_config(default_sound="NONE")
        p = d.t.start_daemon()
        popup = d.show_test_alarm()
        assert (popup["app_name"], popup["urgency"], popup["stack_tag"]) == ("Veyla", "CRITICAL", "veyla-alarm"), popup
        assert popup["summary"].startswith("Veyla Reminder (") and popup["timeout"] == "60000", popup
        assert popup["body"] == "Veyla Test Alarm\nStarts in 10 min\nAt: Desktop Organizer", popup
        assert d.t.status()["ringing"] == "1"
        # A second alarm takes the place of the first on screen.
        d.show_test_alarm()
        time.sleep(0.3)
        assert d.displayed() == 1
        r = d.t.cli("--dismiss")
        assert (r.returncode, r.stdout) == (0, "OK DISMISSED\n"), r
        wait_for(lambda: d.displayed() == 0, what="the popup taken off the screen")
        assert d.t.status()["ringing"] == "0"
        assert d.t.stop(p) == 0


def test_actions_picked_from_the_menu():
    with Dunst() as d:
        d.t.write_config(default_sound="NONE", snooze_min=12)
        p = d.t.start_daemon()
        for action in ("dismiss", "snooze", "open"):
            popup = d.show_test_alarm()
            menu = d.pick(action)
            assert sorted(line.rsplit(",", 1)[1] for line in menu.splitlines()) == \
                ["dismiss]", "open]", "snooze]"], menu
            assert f"#Snooze 12m ({popup['summary']}) [" in menu, menu
            wait_for(lambda: d.t.status()["ringing"] == "0", what=f"the {action} acted on")
            st = d.t.status()
            assert st["snoozed_count"] == ("1" if action != "dismiss" else "0"), (action, st)
            if action == "snooze":
                notice = wait_for(lambda: [s for s in d.shown() if s["urgency"] == "LOW"], what="the notice")[0]
                assert (notice["summary"], notice["body"], notice["stack_tag"]) == \
                    ("Alarm Snoozed (12m)", "Veyla Test Alarm", "veyla-alarm"), notice
                assert d.displayed() == 1, "the notice takes the popup's place"
                d.ctl("close-all")
            else:
                wait_for(lambda: d.displayed() == 0, what=f"the popup gone after {action}")
            if action == "open":
                wait_for(lambda: d.t.runs("veyla"), what="the organizer")
                assert d.t.runs("veyla") == [[]]
            else:
                assert d.t.runs("veyla") == [], action
        assert d.t.stop(p) == 0


def test_alarms_due_together_take_the_screen_in_turn():
    """Each alarm of three due together has the screen in its turn: the
    next popup replaces the one ended, by the menu or by a request, and
    nothing else takes its place."""
    with Dunst() as d:
        d.t.write_config(default_sound="NONE", snooze_min=12)
        fire = int(time.time()) - 30
        tz, _ = tz_for(fire)
        d.t.calendar(*(vevent(uid, uid.capitalize(), local_of(fire, tz), lead=0) for uid in ("first", "second", "third")))
        p = d.t.start_daemon(tz=tz)
        # Alarms due together ring in the calendar's order: by summary here.
        for uid, end in (("first", lambda: d.pick("snooze")), ("second", lambda: d.t.cli("--dismiss")),
                         ("third", lambda: d.pick("dismiss"))):
            wait_for(lambda: d.shown() and d.shown()[-1]["body"].startswith(uid.capitalize()), what=f"{uid} shown")
            wait_for(lambda: d.displayed() == 1, what=f"{uid} on screen")
            st = d.t.status()
            assert (st["ringing"], st["ringing_uid"]) == ("1", uid), (uid, st)
            end()
        wait_for(lambda: d.displayed() == 0, what="the last popup gone")
        # The popup leaves the screen before the daemon reads the choice.
        wait_for(lambda: d.t.status()["ringing"] == "0", what="the dismiss acted on")
        assert d.t.status()["snoozed_count"] == "1", d.t.status()
        assert [s["body"].split("\n")[0] for s in d.shown()] == ["First", "Second", "Third"], d.shown()
        assert d.t.stop(p) == 0


def reexec_on_private_bus():
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print("missing " + ", ".join(missing) + " (scripts/deps installs them)", flush=True)
        sys.exit(1)
    outer_bus = os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")
    if INNER not in os.environ:
        env = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY")}
        env[INNER] = outer_bus
        os.execvpe("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv], env)
    assert outer_bus and outer_bus != os.environ[INNER], "not on a private session bus"


if __name__ == "__main__":
    reexec_on_private_bus()
    main(globals())
