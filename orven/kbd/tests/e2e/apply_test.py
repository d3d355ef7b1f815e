"""orven-kbd --apply under its own X server: setxkbmap's words, kbd.env,
the fcitx5 files byte for byte, starting or reloading fcitx5."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kbd_env  # noqa: E402

ENV_XKB = (b'# Managed by orven-kbd\nexport ORVEN_KBD_BACKEND="xkb"\n'
           b'unset GTK_IM_MODULE QT_IM_MODULE XMODIFIERS SDL_IM_MODULE || true\n')
ENV_FCITX5 = (b'# Managed by orven-kbd\nexport ORVEN_KBD_BACKEND="fcitx5"\nexport GTK_IM_MODULE="fcitx"\n'
              b'export QT_IM_MODULE="fcitx"\nexport XMODIFIERS="@im=fcitx"\nexport SDL_IM_MODULE="fcitx"\n')
FRESH_CONFIG = b"\n[Hotkey]\nEnumerateWithTriggerKeys=True\n\n[Hotkey/TriggerKeys]\n0=Control+space\n"
TOGGLE = ["-option", "grp:ctrl_space_toggle"]


class Apply(kbd_env.KbdTestCase):
    with_x = True

    def server_rules(self, layouts, variants, options):
        r = self.xs.run([self.xprobe, "set-rules", "evdev", "pc105", layouts, variants, options])
        self.assertEqual(r.returncode, 0)

    def apply(self, **env):
        r = self.w.kbd("--apply", env=env or None, display=self.xs.display)
        self.assertEqual((r.returncode, r.stdout), (0, ""), r.stderr)

    def fcitx5_file(self, *parts):
        return self.w.path(self.w.config, "fcitx5", *parts)

    def remote_actions(self):
        """fcitx5-remote calls other than the -n queries."""
        return [c[1:] for c in self.w.words("fcitx5-remote") if c[1:] != ["-n"]]

    def env_file(self):
        return self.w.read(self.w.path(self.w.config, "orven", "kbd.env"))

    def assert_no_temporary_files(self):
        for top, _, files in os.walk(self.w.config):
            for name in files:
                self.assertNotIn(".tmp", name, os.path.join(top, name))

    @kbd_env.deadline_sensitive
    def test_xkb_backend(self):
        self.server_rules("us", "", "grp:alt_shift_toggle,ctrl:nocaps,ctrl:nocaps,compose:ralt")
        self.w.write_conf("BACKEND=xkb\nLAYOUTS=us,fcitx5:mozc,de(nodeadkeys),fr,ru,ua\n")
        self.apply()
        self.assertEqual(self.w.words("setxkbmap"), [[
            "setxkbmap", "-layout", "us,de,fr,ru", "-variant", ",nodeadkeys,,", "-option", "",
            "-option", "ctrl:nocaps,compose:ralt"] + TOGGLE])
        self.assertEqual(self.env_file(), ENV_XKB)
        self.assertFalse(os.path.exists(self.fcitx5_file()), "xkb writes no fcitx5 file")
        self.assertEqual(self.remote_actions(), [], "fcitx5 installed but not running")
        self.assertEqual(self.w.words("fcitx5"), [])
        self.assert_no_temporary_files()

        # A running fcitx5 is told to deactivate.
        self.w.fcitx5_running("keyboard-us")
        self.w.clear_calls()
        self.apply()
        self.assertEqual(self.remote_actions(), [["-e"]])
        self.assertFalse(os.path.exists(self.fcitx5_file()))

    def test_single_layouts_take_no_toggle(self):
        for conf, layout in (("BACKEND=xkb\nLAYOUTS=de\n", "de"), ("BACKEND=xkb\nLAYOUTS=fcitx5:mozc\n", "us")):
            with self.subTest(conf=conf):
                self.w.write_conf(conf)
                self.w.clear_calls()
                self.apply()
                self.assertEqual(self.w.words("setxkbmap")[-1],
                                 ["setxkbmap", "-layout", layout, "-variant", "", "-option", ""])

    def test_fcitx5_wanted_but_not_installed_is_xkb(self):
        self.w.remove_fake("fcitx5")
        self.w.write_conf("BACKEND=fcitx5\nLAYOUTS=us,de\n")
        self.apply()
        self.assertEqual(self.env_file(), ENV_XKB)
        self.assertEqual(self.w.words("setxkbmap")[0][-2:], TOGGLE)
        self.assertEqual(self.remote_actions(), [])

    def test_fcitx5_backend_fresh_files_and_start(self):
        self.server_rules("us", "", "")
        self.w.write_conf("LAYOUTS=us(intl),fcitx5:mozc\n")
        self.apply()
        self.assertEqual(self.w.words("setxkbmap"),
                         [["setxkbmap", "-layout", "us", "-variant", "intl", "-option", ""]])
        self.assertEqual(self.env_file(), ENV_FCITX5)
        self.assertEqual(self.w.read(self.fcitx5_file("config")), FRESH_CONFIG)
        self.assertEqual(self.w.read(self.fcitx5_file("profile")),
                         b"[Groups/0]\nName=Default\nDefault Layout=us-intl\nDefaultIM=keyboard-us-intl\n\n"
                         b"[Groups/0/Items/0]\nName=keyboard-us-intl\nLayout=\n\n"
                         b"[Groups/0/Items/1]\nName=mozc\nLayout=\n\n"
                         b"[GroupOrder]\n0=Default\n")
        self.assertEqual(self.w.read(self.fcitx5_file("conf", "xcb.conf")),
                         b"Allow Overriding System XKB Settings=False\n")
        # fcitx5 was not running: started detached, inheriting the variables.
        env_line = kbd_env.wait_for(lambda: self.w.words("fcitx5-env"), what="fcitx5 -d")[0]
        self.assertEqual(env_line[1:], ["ORVEN_KBD_BACKEND=fcitx5", "GTK_IM_MODULE=fcitx", "QT_IM_MODULE=fcitx",
                                        "XMODIFIERS=@im=fcitx", "SDL_IM_MODULE=fcitx"])
        self.assertEqual(self.w.words("fcitx5"), [["fcitx5", "-d"]])
        self.assert_no_temporary_files()

    @kbd_env.deadline_sensitive
    def test_fcitx5_backend_rewrites_existing_files_and_reloads(self):
        self.w.write_conf("BACKEND=fcitx5\nLAYOUTS=de(nodeadkeys),us,fcitx5:mozc\n")
        config_before = ("# fcitx5 global config\n[Hotkey]\nEnumerateWithTriggerKeys=False\nAltTriggerKeys=\n\n"
                         "[Hotkey/TriggerKeys]\n0=Super+space\n1=Zenkaku_Hankaku\n\n"
                         "[Behavior]\nActiveByDefault=False\n")
        self.w.write(self.fcitx5_file("config"), config_before)
        self.w.write(self.fcitx5_file("profile"), "[Groups/0]\nName=Old\n")
        self.w.write(self.fcitx5_file("conf", "xcb.conf"),
                     "[XCB]\nAllow Overriding System XKB Settings=False\nOther=1\n"
                     "Allow Overriding System XKB Settings=True\n")
        self.w.fcitx5_running("keyboard-de-nodeadkeys")
        self.apply()
        self.assertEqual(self.w.read(self.fcitx5_file("config")),
                         b"# fcitx5 global config\n[Hotkey]\nEnumerateWithTriggerKeys=True\nAltTriggerKeys=\n\n"
                         b"[Hotkey/TriggerKeys]\n0=Control+space\n"
                         b"[Behavior]\nActiveByDefault=False\n")
        self.assertEqual(self.w.read(self.fcitx5_file("profile")),
                         b"[Groups/0]\nName=Default\nDefault Layout=de-nodeadkeys\nDefaultIM=keyboard-de-nodeadkeys\n\n"
                         b"[Groups/0/Items/0]\nName=keyboard-de-nodeadkeys\nLayout=\n\n"
                         b"[Groups/0/Items/1]\nName=keyboard-us\nLayout=\n\n"
                         b"[Groups/0/Items/2]\nName=mozc\nLayout=\n\n"
                         b"[GroupOrder]\n0=Default\n")
        self.assertEqual(self.w.read(self.fcitx5_file("conf", "xcb.conf")),
                         b"Allow Overriding System XKB Settings=True\nOther=1\n")
        self.assertEqual(self.remote_actions(), [["-r"]])
        self.assertEqual(self.w.words("fcitx5"), [], "a running fcitx5 is reloaded, not started")
        self.assertEqual(self.w.words("setxkbmap"),
                         [["setxkbmap", "-layout", "de", "-variant", "nodeadkeys", "-option", ""]])

    def test_unwritable_fcitx5_file_is_skipped_and_reported(self):
        self.w.write_conf("LAYOUTS=us,de\n")
        self.w.write(self.fcitx5_file("conf"), "a file where a directory belongs")
        # A link planted where a fixed temporary name would be is never written through.
        victim = self.w.path("victim")
        self.w.write(victim, "keep")
        os.symlink(victim, self.fcitx5_file("profile.tmp"))
        r = self.w.kbd("--apply", display=self.xs.display)
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (1, "", "orven-kbd: Failed to write %s: Not a directory\n" %
                          self.fcitx5_file("conf", "xcb.conf")))
        self.assertEqual(self.w.read(victim), b"keep")
        self.assertTrue(self.w.read(self.fcitx5_file("profile")).startswith(b"[Groups/0]"))
        self.assertEqual(self.w.read(self.fcitx5_file("conf")), b"a file where a directory belongs")
        self.assertEqual(self.w.read(self.fcitx5_file("config")), FRESH_CONFIG)

    def test_unreadable_fcitx5_config_is_kept_and_reported(self):
        self.w.write_conf("LAYOUTS=us,de\n")
        os.makedirs(self.fcitx5_file("config"))
        r = self.w.kbd("--apply", display=self.xs.display)
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (1, "", "orven-kbd: Failed to read %s: Is a directory\n" % self.fcitx5_file("config")))
        self.assertEqual(os.listdir(self.fcitx5_file("config")), [])
        self.assertTrue(self.w.read(self.fcitx5_file("profile")).startswith(b"[Groups/0]"))

    def test_full_disk_fails_and_keeps_every_old_file(self):
        old = {"orven/keyboard.conf": b"LAYOUTS=us,de\n", "orven/kbd.env": ENV_XKB,
               "fcitx5/config": b"[Behavior]\nActiveByDefault=False\n",
               "fcitx5/profile": b"[Groups/0]\nName=Old\n",
               "fcitx5/conf/xcb.conf": b"Allow Overriding System XKB Settings=True\n"}
        command, after = self.w.on_full_disk(self.w.config, old, [self.program, "--apply"])
        r = self.w.run(command)
        # The first file that could not be written is named; the others failed too.
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (1, "", "orven-kbd: Failed to write %s: No space left on device\n" %
                          os.path.join(self.w.config, "orven", "kbd.env")))
        self.assertEqual(kbd_env.files_below(after), old)

    def test_without_keyboard_conf_the_server_list_is_applied(self):
        self.w.remove_fake("fcitx5")
        self.server_rules("us,de", ",nodeadkeys", "ctrl:nocaps")
        self.apply()
        self.assertEqual(self.w.words("setxkbmap"), [[
            "setxkbmap", "-layout", "us,de", "-variant", ",nodeadkeys", "-option", "",
            "-option", "ctrl:nocaps"] + TOGGLE])
        self.assertFalse(os.path.exists(self.w.conf_path()), "--apply does not save")


if __name__ == "__main__":
    kbd_env.main("xprobe")
