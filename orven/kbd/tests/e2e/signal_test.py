"""The suite's panels and on-screen keyboard hear of every apply and switch:
copies of sleep named like them show which signal reached them."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kbd_env  # noqa: E402

CONSUMERS = {"orven-statusd": kbd_env.SIGUSR1, "halvorn-statusd": kbd_env.SIGUSR1, "orven-vkbd": kbd_env.SIGHUP}


class Signals(kbd_env.KbdTestCase):
    def setUp(self):
        super().setUp()
        self.w.write_conf("LAYOUTS=us,de\n")

    def start_consumers(self):
        return {name: self.w.start_named_sleeper(name) for name in CONSUMERS}

    def assert_signalled(self, procs, again):
        """Each consumer ends by its signal. The program gives its process
        listing a short deadline, which a loaded machine can miss; then no one
        is signalled, and `again` repeats the action."""
        for _ in range(8):
            if all(kbd_env.ended_by(proc, timeout=5) is not None for proc in procs.values()):
                break
            again()
        for name, proc in procs.items():
            self.assertEqual(kbd_env.ended_by(proc), CONSUMERS[name], name)

    def assert_untouched(self, procs):
        for name, proc in procs.items():
            self.assertTrue(kbd_env.still_running(proc, grace=0.3), name)

    def test_apply_signals_each_consumer(self):
        bystander = self.w.start_named_sleeper("Orven-statusd")  # another name, by case
        procs = self.start_consumers()
        def apply():
            r = self.w.kbd("--apply", env={"ORVEN_NO_SIGNAL": None})
            self.assertEqual(r.returncode, 0, r.stderr)
        apply()
        self.assert_signalled(procs, apply)
        self.assertTrue(kbd_env.still_running(bystander, grace=0.3))

    def test_no_signal_switch(self):
        procs = self.start_consumers()
        self.assertEqual(self.w.kbd("--apply", env={"ORVEN_NO_SIGNAL": "1"}).returncode, 0)
        self.assert_untouched(procs)
        def apply():
            self.assertEqual(self.w.kbd("--apply", env={"ORVEN_NO_SIGNAL": "11"}).returncode, 0)
        apply()
        self.assert_signalled(procs, apply)

    def test_switch_signals_only_on_success(self):
        self.w.fcitx5_running("keyboard-us")
        procs = self.start_consumers()
        self.w.set_state("fcitx5-remote.fail-words", "-s\n-t")
        self.assertEqual(self.w.kbd("--toggle", env={"ORVEN_NO_SIGNAL": None}).returncode, 1)
        self.assert_untouched(procs)
        self.w.clear_state("fcitx5-remote.fail-words")
        def toggle():
            self.assertEqual(self.w.kbd("--toggle", env={"ORVEN_NO_SIGNAL": None}).returncode, 0)
        toggle()
        self.assert_signalled(procs, toggle)


if __name__ == "__main__":
    kbd_env.main()
