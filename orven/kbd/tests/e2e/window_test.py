"""The window of orven-kbd on its own X server, driven with xdotool: adding a
layout by typing and Return, saving with Apply & Save, Escape leaving
keyboard.conf as it was, the switch button's failure toast, a file on a
full disk, screenshots in both palettes, the smallest window at both text
scales. Toasts are read from the toolkit's log, texts and controls of a
frame from its text log."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kbd_env  # noqa: E402
from kbd_env import ss  # noqa: E402


# Centres of the controls in the 900x480 window at scale 1.
SWITCH = (772, 69)
CATALOGUE_ROW = [(670, 198), (670, 234)]
ACTIVE_ROW = [(220, 160), (220, 196)]
REMOVE = (375, 452)
ADD = (550, 452)
APPLY = (772, 452)
CATALOGUE_BOX = (458, 182, 885, 420)  # x0, y0, x1, y1

# Hit kinds of the window's controls.
BACKEND, SWITCH_KIND, ACTIVE_ROW_KIND, UP, DOWN, REMOVE_KIND, SEARCH, CATALOGUE_ROW_KIND, ADD_KIND, APPLY_KIND = \
    range(1, 11)
# The labels every pane shows.
LABELS = ("Auto", "XKB", "Fcitx5", "Switch (Ctrl+Space)", "Up", "Down", "Remove", "+ Add", "Apply & Save",
          "Available Layouts & IMEs", "Ctrl+Space switches layouts")


class Window(kbd_env.KbdTestCase):
    with_x = True
    screen = (1024, 600)

    def open_window(self, theme="dark", png=None, argv=None, stderr=None):
        png = png or self.w.path("frame.png")
        self.app = self.xs.launch(argv or [self.program], env=dict(self.w.env, TOVUI_THEME=theme), png=png,
                                  stderr=stderr)
        self.wid = self.xs.wait_window(cls="orven-kbd")
        # The first frame is painted once the title is known to the toolkit.
        kbd_env.wait_for(lambda: self.xs.window_name(self.wid) == "ORVEN Keyboard Layouts", what="title")

    def catalogue_pixels(self):
        """The catalogue list as last painted."""
        shot = ss.read_png(self.xs.screenshot(self.app))
        return [bytes(row[CATALOGUE_BOX[0] * 4:CATALOGUE_BOX[2] * 4]) for row in
                shot.rows[CATALOGUE_BOX[1]:CATALOGUE_BOX[3]]]

    def until_catalogue_repainted(self, action):
        """Runs action, then waits until a frame shows the catalogue changed, so
        that clicks hit the rows now on screen."""
        before = self.catalogue_pixels()
        action()
        kbd_env.wait_for(lambda: self.catalogue_pixels() != before, what="catalogue repainted")

    def click(self, point):
        self.xs.click(point[0], point[1], wid=self.wid)

    def toasts(self):
        """Every toast shown so far."""
        return self.w.toolkit_log.toasts(since_mark=False)

    def wait_toast(self, text):
        kbd_env.wait_for(lambda: text in self.toasts(), what="toast " + text)

    def quit(self):
        self.xs.key("Escape")
        self.assertEqual(self.app.wait(30), 0)

    def test_an_unknown_argument_alone_opens_the_window(self):
        with open(self.w.path("stderr"), "w") as err:
            self.open_window(argv=[self.program, "--bogus"], stderr=err)
            self.quit()
        with open(self.w.path("stderr")) as err:
            self.assertEqual(err.read(), "orven-kbd: ignoring unknown option '--bogus'\n")

    def test_add_by_typing_then_apply_and_save(self):
        self.w.remove_fake("fcitx5")
        self.w.write_conf("BACKEND=xkb\nLAYOUTS=us\n")
        self.open_window()
        self.xs.type("ukrain")
        self.xs.key("Return")
        self.wait_toast("Added layout — press Apply & Save")
        self.xs.key("Return")  # listed now
        self.wait_toast("Layout is already in active list")
        self.assertEqual(self.w.read(self.w.conf_path()), b"BACKEND=xkb\nLAYOUTS=us\n", "nothing saved yet")

        # A second entry through the list: clear the search, select a row, "+ Add".
        self.until_catalogue_repainted(lambda: (self.xs.key("ctrl+u"), self.xs.type("german")))
        self.click(CATALOGUE_ROW[1])  # German (Switzerland)
        self.click(ADD)
        kbd_env.wait_for(lambda: self.toasts().count("Added layout — press Apply & Save") == 2, what="second add")

        self.click(APPLY)
        self.wait_toast("Keyboard layouts applied & saved")
        self.assertEqual(self.w.read(self.w.conf_path()),
                         b"# Managed by orven-kbd\nBACKEND=xkb\nLAYOUTS=us,ua,ch\n")
        self.assertEqual(self.w.words("setxkbmap"), [[
            "setxkbmap", "-layout", "us,ua,ch", "-variant", ",,", "-option", "", "-option",
            "grp:ctrl_space_toggle"]])
        self.quit()

    def test_apply_and_save_writes_through_a_linked_keyboard_conf(self):
        # Settings kept in a dotfiles folder and linked into the configuration directory.
        self.w.remove_fake("fcitx5")
        dotfile = self.w.write("dotfiles/keyboard.conf", "LAYOUTS=us\n")
        os.makedirs(os.path.dirname(self.w.conf_path()))
        os.symlink("../../dotfiles/keyboard.conf", self.w.conf_path())
        self.open_window()
        self.xs.type("ukrain")
        self.xs.key("Return")
        self.wait_toast("Added layout — press Apply & Save")
        self.click(APPLY)
        self.wait_toast("Keyboard layouts applied & saved")
        self.assertEqual(os.readlink(self.w.conf_path()), "../../dotfiles/keyboard.conf")
        self.assertEqual(self.w.read(dotfile), b"# Managed by orven-kbd\nBACKEND=auto\nLAYOUTS=us,ua\n")
        self.assertEqual(os.listdir(dotfile.parent), ["keyboard.conf"])
        self.assertEqual(sorted(os.listdir(os.path.dirname(self.w.conf_path()))), ["kbd.env", "keyboard.conf"])
        self.quit()

    def test_wheel_over_the_catalogue_heading_scrolls_it(self):
        self.w.remove_fake("fcitx5")
        self.w.write_conf("LAYOUTS=us\n")
        self.open_window()
        self.xs.move(600, 126, wid=self.wid)  # the heading "Available Layouts & IMEs"

        def wheel_down_three_times():
            for _ in range(3):
                self.xs.click(button=5)
        self.until_catalogue_repainted(wheel_down_three_times)
        self.click(CATALOGUE_ROW[0])  # now the fourth entry, us(colemak)
        self.xs.key("Return")
        self.wait_toast("Added layout — press Apply & Save")
        self.click(APPLY)
        self.wait_toast("Keyboard layouts applied & saved")
        self.assertTrue(self.w.read(self.w.conf_path()).endswith(b"\nLAYOUTS=us,us(colemak)\n"))
        self.quit()

    def test_add_brings_a_selection_scrolled_out_of_view_back_first(self):
        self.w.remove_fake("fcitx5")
        self.w.write_conf("LAYOUTS=us\n")
        self.open_window()
        row = (470, CATALOGUE_ROW[0][1])
        selected = ss.read_png(self.xs.screenshot(self.app)).pixel(*row)
        self.xs.move(670, 300, wid=self.wid)

        def wheel_down_three_times():
            for _ in range(3):
                self.xs.click(button=5)
        self.until_catalogue_repainted(wheel_down_three_times)
        # The selection (English (US), listed already) is above the rows shown:
        # "+ Add" scrolls back to it instead of answering for a row not seen.
        self.until_catalogue_repainted(lambda: self.click(ADD))
        self.assertEqual(self.toasts(), [])
        self.assertEqual(ss.read_png(self.xs.screenshot(self.app)).pixel(*row), selected)
        self.click(ADD)
        self.wait_toast("Layout is already in active list")
        self.quit()

    def test_escape_leaves_the_file_unchanged(self):
        before = "# mine\nLAYOUTS=us,de\n"
        self.w.write_conf(before)
        self.open_window()
        self.xs.type("fr")
        self.xs.key("Return")
        self.wait_toast("Added layout — press Apply & Save")
        self.click(ACTIVE_ROW[0])
        self.click(REMOVE)
        self.click((330, 69))  # backend: XKB
        self.quit()
        self.assertEqual(self.w.read(self.w.conf_path()), before.encode())
        self.assertEqual(self.w.words("setxkbmap"), [])
        self.assertFalse(os.path.exists(self.w.path(self.w.config, "orven", "kbd.env")))

    def test_switch_failure_and_last_layout_toasts(self):
        self.w.write_conf("BACKEND=xkb\nLAYOUTS=us\n")
        self.open_window()
        self.click(SWITCH)
        self.wait_toast("Add a second layout to switch")
        self.click(REMOVE)
        self.wait_toast("At least one layout must remain")
        # Pasted text loses its tab and line end: "latam" finds one entry.
        self.xs.set_clipboard(b"lat\tam\n")
        self.until_catalogue_repainted(lambda: self.xs.key("ctrl+v"))
        self.xs.key("Return")
        self.wait_toast("Added layout — press Apply & Save")
        # The server has one group only: the switch fails with a text of its own.
        self.click(SWITCH)
        self.wait_toast("Could not switch layout")
        self.quit()

    def test_a_file_not_written_shows_in_a_toast(self):
        self.w.write_conf("LAYOUTS=us,de\n")
        fcitx5 = os.path.join(self.w.config, "fcitx5")
        os.makedirs(fcitx5)
        old = {"config": b"[Behavior]\nActiveByDefault=False\n", "profile": b"[Groups/0]\nName=Old\n",
               "conf/xcb.conf": b"Allow Overriding System XKB Settings=True\n"}
        command, after = self.w.on_full_disk(fcitx5, old, [self.program])
        self.open_window(argv=command)
        self.click(APPLY)
        self.wait_toast("Failed to write %s: No space left on device" % os.path.join(fcitx5, "config"))
        self.quit()
        self.assertEqual(self.w.read(self.w.conf_path()), b"# Managed by orven-kbd\nBACKEND=auto\nLAYOUTS=us,de\n")
        self.assertEqual(kbd_env.files_below(after), old)

    def test_smallest_window_shows_every_text_whole_and_every_control(self):
        # Layouts with long names, an input method, and the second text scale given through the theme
        # file while the window is open.
        self.w.write_conf("LAYOUTS=us,de(nodeadkeys),fcitx5:mozc,fcitx5:hangul,latam,ru\n")
        self.w.write("data/fcitx5/inputmethod/hangul.conf", "[InputMethod]\nUniqueName=hangul\nName=Hangul\n")
        self.w.fcitx5_running("keyboard-de-nodeadkeys")
        theme = self.w.path("config", "orven", "tovui-theme.conf")
        self.w.write(theme, "palette=dark\ntext_scale=1\n")
        self.text_log = self.w.path("logs", "text.log")
        self.app = self.xs.launch([self.program], env=dict(self.w.env, TOVUI_TEXT_LOG=self.text_log),
                                  png=self.w.path("frame.png"))
        self.wid = self.xs.wait_window(cls="orven-kbd")
        self.hint = None
        for palette, scale in (("dark", "1"), ("light", "1.5")):
            self.where = "x" + scale
            if self.hint:
                self.w.write(theme + ".new", "palette=%s\ntext_scale=%s\n" % (palette, scale))
                os.rename(theme + ".new", theme)
            self.hint = kbd_env.wait_for(lambda old=self.hint: (lambda got: got if got not in (None, old) else None)(
                self.xs.min_size(self.wid)), what="a new minimum size")
            self.xs.window_size(self.wid, *self.hint)

            # The second round begins where the first ended: the search cleared, the list at its top.
            self.xs.key("ctrl+u")
            self.wheel_over_active_rows(self.check("resized"), 4)
            frame = self.check("start", "Search language, code, or IME...", "de(nodeadkeys)", "Active")
            self.assertGreaterEqual([h.kind for h in frame.hits].count(CATALOGUE_ROW_KIND), 3)
            self.xs.type("zz")
            self.check("no match", "No matching keyboard layouts")
            self.xs.key("ctrl+u")
            self.xs.type("ger")
            self.wheel_over_active_rows(self.check("search", "German"), 5)
            self.click_hit(self.check("active list scrolled", "Spanish (Latin America)", "Russian"), ACTIVE_ROW_KIND, 4)
            self.click_hit(self.check("latam selected"), BACKEND, 1)
            self.check("backend XKB", "XKB: ")
            self.xs.key("Return")  # adds German (listed already in the second round): seven layouts
            self.check("German added", "Active Layouts (7 layouts)")
            if scale == "1.5":  # the longest status line
                self.w.remove_fake("fcitx5")
                self.check("fcitx5 gone", "Fcitx5 not installed — using XKB")
            ss.keep_screenshot(self.xs.screenshot(self.app), "kbd-min-%s-x%s" % (palette, scale))
        self.quit()

    def check(self, pane, *want):
        """The frame of the window at its minimum size once it has handled everything sent and shows
        the labels and a text beginning with each of want; every text whole, every control inside."""
        where = "%s %s at %dx%d: " % (self.where, pane, *self.hint)

        def shown():
            self.xs.settle(self.app)
            frame = ss.last_text_frame(self.text_log)
            if frame and (frame.width, frame.height) == self.hint and all(
                    any(t.text == label for t in frame.texts) for label in LABELS) and all(
                    any(t.text.startswith(w) for t in frame.texts) for w in want):
                return frame
            return None
        frame = kbd_env.wait_for(shown, what=where + " ".join(want))
        for t in frame.texts:
            self.assertEqual(t.cut, "-", where + t.text)
            self.assertTrue(inside(t.box, self.hint), where + "%r at %s" % (t.text, t.box))
        for h in frame.hits:
            self.assertTrue(inside(h.box, self.hint), where + "control %d.%d at %s" % (h.kind, h.index, h.box))
        kinds = [h.kind for h in frame.hits]
        for kind in (SWITCH_KIND, UP, DOWN, REMOVE_KIND, SEARCH, ADD_KIND, APPLY_KIND):
            self.assertIn(kind, kinds, where + "control %d missing" % kind)
        self.assertEqual(kinds.count(BACKEND), 3, where)
        self.assertGreaterEqual(kinds.count(ACTIVE_ROW_KIND), 3, where + "active rows shown")
        return frame

    def click_hit(self, frame, kind, index):
        x, y, w, h = next(hit.box for hit in frame.hits if (hit.kind, hit.index) == (kind, index))
        self.click((x + w // 2, y + h // 2))

    def wheel_over_active_rows(self, frame, button):
        x, y, w, h = next(hit.box for hit in frame.hits if hit.kind == ACTIVE_ROW_KIND)
        self.xs.move(x + w // 2, y + h // 2, wid=self.wid)
        for _ in range(3):
            self.xs.click(button=button)

    def test_screenshots_in_both_palettes(self):
        for theme in ("dark", "light"):
            with self.subTest(theme=theme):
                self.w.write_conf("LAYOUTS=us,de(nodeadkeys),fcitx5:mozc,ru\n")
                self.w.fcitx5_running("keyboard-de-nodeadkeys")
                png = self.w.path(theme + ".png")
                self.open_window(theme, png)
                self.xs.type("ger")
                shot = ss.read_png(self.xs.screenshot(self.app))
                self.assertEqual((shot.width, shot.height), (900, 480))
                # The selected catalogue row is painted in the accent colour,
                # the row under it (alternate stripe) is not.
                selected = shot.pixel(470, 186)
                self.assertNotEqual(selected, shot.pixel(470, 222))
                self.quit()


def inside(box, size):
    x, y, w, h = box
    return x >= 0 and y >= 0 and x + w <= size[0] and y + h <= size[1]


if __name__ == "__main__":
    kbd_env.main("xprobe")
