"""orven-kbd against a real X server's XKB state: the list seeded from
_XKB_RULES_NAMES, the active layout from the current group, --toggle with
one, two and three real groups. The groups are set up with the system's own
setxkbmap (/usr/bin, never on orven-kbd's PATH) or locked by the probe."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kbd_env  # noqa: E402

REAL_SETXKBMAP = "/usr/bin/setxkbmap"


class Xkb(kbd_env.KbdTestCase):
    with_x = True

    def probe(self, *args):
        r = self.xs.run([self.xprobe] + list(args), capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def state(self):
        group, count = self.probe("state").split()
        return int(group), int(count)

    def server_layouts(self, layouts):
        """The server's own groups, set in the test's setup only."""
        if not os.access(REAL_SETXKBMAP, os.X_OK):
            self.skipTest("no system setxkbmap to set up the server's groups")
        r = self.xs.run([REAL_SETXKBMAP, "-layout", layouts], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.state()[1], layouts.count(",") + 1)

    def kbd(self, *args):
        return self.w.kbd(*args, display=self.xs.display)

    def status(self):
        r = self.kbd("--status")
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def test_list_seeded_from_rules_names(self):
        self.w.remove_fake("fcitx5")
        cases = [
            (("us,de", ",nodeadkeys"), "layouts=us,de(nodeadkeys)"),
            ((" fr , ,ch", "oss,x,fr"), "layouts=fr(oss),ch(fr)"),
            (("", "intl"), "layouts=us"),
            (("u.s,..", ""), "layouts=us"),
        ]
        for (layouts, variants), expected in cases:
            with self.subTest(layouts=layouts):
                self.probe("set-rules", "evdev", "pc105", layouts, variants, "ctrl:nocaps")
                self.assertTrue(self.status().endswith(" " + expected + "\n"))
        self.assertFalse(os.path.exists(self.w.conf_path()), "seeding saves nothing")

        # A keyboard.conf wins over the server.
        self.w.write_conf("LAYOUTS=ru\n")
        self.assertTrue(self.status().endswith(" layouts=ru\n"))

    def test_active_layout_follows_the_group(self):
        self.server_layouts("us,de")
        self.w.write_conf("LAYOUTS=us,fcitx5:mozc,de\n")
        self.probe("lock", "1")
        self.assertIn(" active=de code=de ", self.status())
        self.probe("lock", "0")
        self.assertIn(" active=us code=us ", self.status())

    def test_toggle_with_one_group_fails(self):
        self.server_layouts("us")
        self.w.write_conf("BACKEND=xkb\nLAYOUTS=us,de\n")  # edited, not applied
        r = self.kbd("--toggle")
        why = "orven-kbd: Cannot switch layouts: the X keyboard has one layout (apply the list first)\n"
        self.assertEqual((r.returncode, r.stdout, r.stderr), (1, "", why))
        self.assertEqual(self.state(), (0, 1))

    def test_toggle_with_two_groups(self):
        self.server_layouts("us,de")
        self.w.write_conf("BACKEND=xkb\nLAYOUTS=us,de\n")
        self.assertEqual(self.kbd("--toggle").returncode, 0)
        self.assertEqual(self.state(), (1, 2))
        self.assertIn(" active=de ", self.status())
        self.assertEqual(self.kbd("--toggle").returncode, 0)
        self.assertEqual(self.state(), (0, 2))
        self.assertEqual(self.w.words("setxkbmap"), [], "switching never re-applies")

    def test_toggle_wraps_from_the_last_of_three_groups(self):
        self.server_layouts("us,de,fr")
        self.w.write_conf("BACKEND=xkb\nLAYOUTS=us,de,fr\n")
        self.probe("lock", "2")
        self.assertEqual(self.kbd("--toggle").returncode, 0)
        self.assertEqual(self.state(), (0, 3))


if __name__ == "__main__":
    kbd_env.main("xprobe")
