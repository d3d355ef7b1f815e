"""orven-kbd's command line without an X server: usage, --status, the
fcitx5 detection and --toggle through fcitx5."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kbd_env  # noqa: E402

USAGE = "Usage: orven-kbd [--apply | --toggle | --status | --help]\n"


class Cli(kbd_env.KbdTestCase):
    def status(self, **env):
        r = self.w.kbd("--status", env=env or None)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def test_help_wins_and_applies_nothing(self):
        for args in (["--help"], ["-h"], ["--apply", "--help"], ["--status", "-h", "--apply"]):
            r = self.w.kbd(*args)
            self.assertEqual((r.returncode, r.stdout), (0, USAGE), args)
        self.assertEqual(self.w.words(), [])
        self.assertFalse(os.path.exists(self.w.path(self.w.config, "orven", "kbd.env")))

    def test_apply_wins_over_status(self):
        self.w.write_conf("LAYOUTS=us,de\nBACKEND=xkb\n")
        r = self.w.kbd("--status", "--apply")
        self.assertEqual((r.returncode, r.stdout), (0, ""))
        self.assertTrue(os.path.exists(self.w.path(self.w.config, "orven", "kbd.env")))

    def test_other_arguments_are_named_and_passed_over(self):
        self.w.write_conf("LAYOUTS=us,de\nBACKEND=xkb\n")
        self.w.remove_fake("fcitx5")
        status = "backend=xkb configured=xkb fcitx5_installed=0 fcitx5_running=0 active=us code=us layouts=us,de\n"

        def ignored(arg):
            return f"orven-kbd: ignoring {'unknown option' if arg.startswith('-') else 'argument'} '{arg}'\n"

        for args, expected in (
                (["--apply", "-a", "--help", "-b"], (0, USAGE, ignored("-a"))),
                (["--status", "--bogus"], (0, status, ignored("--bogus"))),
                (["status", "--status=1", "--status"], (0, status, ignored("status") + ignored("--status=1"))),
                (["--toggle", "-"], (1, "", ignored("-") +
                                     "orven-kbd: Cannot switch layouts: the X display cannot be opened\n"))):
            r = self.w.kbd(*args)
            self.assertEqual((r.returncode, r.stdout, r.stderr), expected, args)
        self.assertFalse(os.path.exists(self.w.path(self.w.config, "orven", "kbd.env")), "nothing applied yet")
        r = self.w.kbd("-x", "--status", "--apply")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ignored("-x")))
        self.assertTrue(os.path.exists(self.w.path(self.w.config, "orven", "kbd.env")))

    @kbd_env.deadline_sensitive
    def test_status_examples(self):
        cases = [
            # keyboard.conf, fcitx5 installed, current IM (None: not running), expected line
            ("LAYOUTS=us,de\n", True, None,
             "backend=fcitx5 configured=auto fcitx5_installed=1 fcitx5_running=0 active=us code=us layouts=us,de"),
            ("LAYOUTS=us,de\n", False, None,
             "backend=xkb configured=auto fcitx5_installed=0 fcitx5_running=0 active=us code=us layouts=us,de"),
            ("BACKEND=fcitx5\nLAYOUTS=us,de(nodeadkeys)\n", True, "keyboard-de-nodeadkeys",
             "backend=fcitx5 configured=fcitx5 fcitx5_installed=1 fcitx5_running=1 active=de(nodeadkeys) code=de "
             "layouts=us,de(nodeadkeys)"),
            ("LAYOUTS=us,fcitx5:mozc\n", True, "mozc",
             "backend=fcitx5 configured=auto fcitx5_installed=1 fcitx5_running=1 active=fcitx5:mozc code=mozc "
             "layouts=us,fcitx5:mozc"),
            ("BACKEND=xkb\nLAYOUTS=ch(fr),us\n", True, "keyboard-us",
             "backend=xkb configured=xkb fcitx5_installed=1 fcitx5_running=1 active=ch(fr) code=ch "
             "layouts=ch(fr),us"),
            ("LAYOUTS = \" us, de(nodeadkeys) ,fcitx5:mozc\"\nBACKEND=XKB\n", False, None,
             "backend=xkb configured=auto fcitx5_installed=0 fcitx5_running=0 active=us code=us "
             "layouts=us,de(nodeadkeys),fcitx5:mozc"),
            ("LAYOUTS=xx..yy,,u.s\n", False, None,
             "backend=xkb configured=auto fcitx5_installed=0 fcitx5_running=0 active=us code=us layouts=us"),
            # An editor's byte-order mark before the first key.
            (b"\xef\xbb\xbfLAYOUTS=de,fr\nBACKEND=xkb\n", False, None,
             "backend=xkb configured=xkb fcitx5_installed=0 fcitx5_running=0 active=de code=de layouts=de,fr"),
        ]
        for conf, installed, im, expected in cases:
            self.w.write_conf(conf)
            if installed:
                if not os.path.exists(self.w.path(self.w.bin, "fcitx5")):
                    self.w.add_fake("fcitx5")
            elif os.path.exists(self.w.path(self.w.bin, "fcitx5")):
                self.w.remove_fake("fcitx5")
            self.w.fcitx5_running(im)
            self.assertEqual(self.status(), expected + "\n", conf)

    def test_no_file_and_no_display_is_the_default(self):
        self.assertEqual(self.status(), "backend=fcitx5 configured=auto fcitx5_installed=1 fcitx5_running=0 "
                                        "active=us code=us layouts=us\n")
        self.assertFalse(os.path.exists(self.w.conf_path()), "reading never writes")

    def test_detection_fallbacks(self):
        self.w.remove_fake("fcitx5")
        self.assertIn("fcitx5_installed=0", self.status())
        # Only in a fixed system directory that PATH lacks.
        self.w.add_fake("fcitx5", self.w.path(self.w.sysroot, "usr", "local", "bin"))
        self.assertIn("fcitx5_installed=1", self.status())
        os.unlink(self.w.path(self.w.sysroot, "usr", "local", "bin", "fcitx5"))
        # Without PATH no search list is assumed, even though a fcitx5 exists.
        self.w.add_fake("fcitx5")
        self.assertIn("fcitx5_installed=0", self.status(PATH=None))
        # A directory named fcitx5 is no program.
        self.w.remove_fake("fcitx5")
        os.makedirs(self.w.path(self.w.bin, "fcitx5"))
        self.assertIn("fcitx5_installed=0", self.status())

    def test_toggle_with_one_layout_changes_nothing(self):
        self.w.write_conf("LAYOUTS=de\n")
        self.w.fcitx5_running("keyboard-de")
        r = self.w.kbd("--toggle")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(self.w.words(), [])

    @kbd_env.deadline_sensitive
    def test_toggle_through_fcitx5(self):
        self.w.write_conf("LAYOUTS=us,de,fcitx5:mozc\n")
        self.w.fcitx5_running("keyboard-us")
        for expected in ("keyboard-de", "mozc", "keyboard-us"):
            self.w.clear_calls()
            r = self.w.kbd("--toggle")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn(["fcitx5-remote", "-s", expected], self.w.words("fcitx5-remote"))
            self.assertIn("active=" + {"keyboard-de": "de", "mozc": "fcitx5:mozc",
                                       "keyboard-us": "us"}[expected], self.status())

    @kbd_env.deadline_sensitive
    def test_toggle_falls_back_to_fcitx5s_own_toggle(self):
        self.w.write_conf("LAYOUTS=us,de\n")
        self.w.fcitx5_running("keyboard-us")
        self.w.set_state("fcitx5-remote.fail-words", "-s")
        r = self.w.kbd("--toggle")
        self.assertEqual(r.returncode, 0)
        self.assertEqual([c[1] for c in self.w.words("fcitx5-remote") if c[1] != "-n"], ["-s", "-t"])

    @kbd_env.deadline_sensitive
    def test_toggle_fails_when_fcitx5_refuses(self):
        self.w.write_conf("LAYOUTS=us,de\n")
        self.w.fcitx5_running("keyboard-us")
        self.w.set_state("fcitx5-remote.fail-words", "-s\n-t")
        r = self.w.kbd("--toggle")
        self.assertEqual((r.returncode, r.stderr), (1, "orven-kbd: Cannot switch layouts: fcitx5 refused the switch\n"))
        self.assertEqual([c[1] for c in self.w.words("fcitx5-remote") if c[1] != "-n"], ["-s", "-t"])

    def test_toggle_in_xkb_mode_without_display_fails(self):
        self.w.write_conf("BACKEND=xkb\nLAYOUTS=us,de\n")
        self.w.fcitx5_running("keyboard-us")
        r = self.w.kbd("--toggle")
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (1, "", "orven-kbd: Cannot switch layouts: the X display cannot be opened\n"))
        self.assertEqual([c for c in self.w.words("fcitx5-remote") if c[1] != "-n"], [])


if __name__ == "__main__":
    kbd_env.main()
