"""The session push of --apply: dbus-update-activation-environment with its
retry and systemctl --user, both fakes; no real bus or user manager is ever
reached."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kbd_env  # noqa: E402

DBUS = "dbus-update-activation-environment"
FAKE_BUS = "unix:path=/nonexistent/orven-kbd-test-bus"
FCITX5_VARS = ["GTK_IM_MODULE=fcitx", "QT_IM_MODULE=fcitx", "XMODIFIERS=@im=fcitx", "SDL_IM_MODULE=fcitx"]


class Push(kbd_env.KbdTestCase):
    def apply(self, **env):
        full = {"ORVEN_NO_DBUS": None, "DBUS_SESSION_BUS_ADDRESS": FAKE_BUS}
        full.update(env)
        r = self.w.kbd("--apply", env=full)
        self.assertEqual(r.returncode, 0, r.stderr)

    def pushes(self):
        return [c for c in self.w.words() if c[0] in (DBUS, "systemctl")]

    def test_fcitx5_backend(self):
        self.w.write_conf("LAYOUTS=us,fcitx5:mozc\n")
        self.apply()
        self.assertEqual(self.pushes(), [
            [DBUS, "--systemd", "ORVEN_KBD_BACKEND=fcitx5"] + FCITX5_VARS,
            ["systemctl", "--user", "set-environment", "ORVEN_KBD_BACKEND=fcitx5"] + FCITX5_VARS,
        ])

    def test_xkb_backend(self):
        self.w.write_conf("BACKEND=xkb\nLAYOUTS=us\n")
        self.apply()
        self.assertEqual(self.pushes(), [
            [DBUS, "--systemd", "ORVEN_KBD_BACKEND=xkb", "GTK_IM_MODULE=", "QT_IM_MODULE=", "XMODIFIERS=",
             "SDL_IM_MODULE="],
            ["systemctl", "--user", "set-environment", "ORVEN_KBD_BACKEND=xkb"],
            ["systemctl", "--user", "unset-environment", "GTK_IM_MODULE", "QT_IM_MODULE", "XMODIFIERS",
             "SDL_IM_MODULE"],
        ])

    def test_retry_without_systemd(self):
        self.w.write_conf("BACKEND=xkb\nLAYOUTS=us\n")
        self.w.set_state(DBUS + ".fail-words", "--systemd")
        self.apply()
        dbus = self.w.words(DBUS)
        self.assertEqual(len(dbus), 2)
        self.assertEqual(dbus[1], [dbus[0][0]] + dbus[0][2:])
        # A second failure is not retried again.
        self.w.set_state(DBUS + ".exit", "1")
        self.w.clear_calls()
        self.apply()
        self.assertEqual(len(self.w.words(DBUS)), 2)

    def test_bus_address(self):
        self.w.write_conf("LAYOUTS=us\n")
        self.apply(DBUS_SESSION_BUS_ADDRESS=None)
        self.assertEqual([c[0] for c in self.pushes()], ["systemctl"], "no bus: only the user manager")
        self.w.clear_calls()
        self.apply(DBUS_SESSION_BUS_ADDRESS="")
        self.assertEqual([c[0] for c in self.pushes()], [DBUS, "systemctl"], "set, even empty, is a bus")

    def test_missing_tools_are_skipped(self):
        self.w.write_conf("LAYOUTS=us\n")
        self.w.remove_fake(DBUS)
        self.w.remove_fake("systemctl")
        self.apply()
        self.assertEqual(self.pushes(), [])

    def test_no_dbus_switch(self):
        self.w.write_conf("LAYOUTS=us\n")
        self.apply(ORVEN_NO_DBUS="1")
        self.assertEqual(self.pushes(), [])
        # The own environment is still set: the fcitx5 it starts inherits it.
        env_line = kbd_env.wait_for(lambda: self.w.words("fcitx5-env"), what="fcitx5 -d")[0]
        self.assertEqual(env_line[1:], ["ORVEN_KBD_BACKEND=fcitx5"] + FCITX5_VARS)

        self.w.clear_calls()
        self.apply(ORVEN_NO_DBUS="yes")
        self.assertEqual([c[0] for c in self.pushes()], [DBUS, "systemctl"])


if __name__ == "__main__":
    kbd_env.main()
