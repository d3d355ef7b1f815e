#!/usr/bin/env python3
"""The test support's own checks that need no X server: fakes and their call log."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import suite_support as ss  # noqa: E402


class Fakes(ss.SuiteCase):
    def test_calls_keep_every_argument(self):
        w = self.world(fakes=("setxkbmap",), isolated=True, tools=("sh",))
        w.fake("xclip", stdin=True, script="exit 3\n")
        self.assertEqual(w.run(["setxkbmap", "-layout", "us,de", "", "two words", "a\nb"]).returncode, 0)
        r = w.run(["sh", "-c", "printf 'secret\\n\\n' | xclip -i"])
        self.assertEqual(r.returncode, 3)
        self.assertEqual(w.calls(), [ss.Call("setxkbmap", ["-layout", "us,de", "", "two words", "a\nb"], None),
                                     ss.Call("xclip", ["-i"], "secret\n\n")])
        self.assertEqual([c.name for c in w.calls("xclip")], ["xclip"])
        self.assertNotEqual(w.run(["sh", "-c", "command -v ls"]).returncode, 0,
                         "an isolated PATH has only fakes and tools")
        self.assertEqual(w.env["HOME"], str(w.home))
        self.assertFalse(any(k.startswith("DBUS_") for k in w.env))
        r = w.run(["sh", "-c", 'echo "${ORVEN_NO_DBUS-unset} $LANG"'], env={"ORVEN_NO_DBUS": None, "LANG": "C"})
        self.assertEqual(r.stdout, "unset C\n", "None removes a variable for one run")

    def test_toolkit_log_marks(self):
        w = self.world()
        log = w.toolkit_log
        log.path.write_text("toast\t2500\tSaved\ntitle\tX\n")
        log.wait_toast("Saved")
        self.assertEqual(log.toasts(), [])
        with open(log.path, "a") as f:
            f.write("toast\t800\tCopied\n")
        self.assertEqual(log.toasts(), ["Copied"])
        self.assertEqual(log.toasts(since_mark=False), ["Saved", "Copied"])
        with self.assertRaises(AssertionError):
            ss.wait_for(lambda: False, timeout=0.1)


if __name__ == "__main__":
    ss.main()
