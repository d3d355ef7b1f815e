#!/usr/bin/env python3
"""The layer check's own cases: one include per tree, flagged or not."""
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "testing"))
import check_layers  # noqa: E402
import suite_support as ss  # noqa: E402

# (file, what it includes, flagged)
CASES = [
    # The toolkit's folders point one way: up to the X11 window.
    ("tovui/x11/loop.cpp", "tovui/dialog/file_dialog.h", False),
    ("tovui/dialog/file_dialog.cpp", "tovui/core/window_parts.h", False),
    ("tovui/draw/widgets.cpp", "tovui/x11/window.h", True),
    ("tovui/dialog/file_dialog.cpp", "tovui/x11/window.h", True),
    ("tovui/core/hit_list.h", "tovui/draw/text.h", True),
    ("tovui/tovui.h", "tovui/core/utf8.h", True),
    # A program's core/ and files/ take the translations only.
    ("orven/quav/core/exec.cpp", "tovui/i18n/i18n.h", False),
    ("orven/quav/app/keys.cpp", "tovui/tovui.h", False),
    ("orven/quav/core/exec.cpp", "tovui/tovui.h", True),
    ("orven/tobra/files/vault_file.cpp", "tovui/frame.h", True),
    ("orven/kbd/core/catalogue.cpp", "tovui/core/utf8.h", True),
]


class Rules(ss.SuiteCase):
    def test_includes(self):
        for path, target, flagged in CASES:
            with self.subTest(path=path, target=target):
                w = self.world()
                w.write(path, f'#include "{target}"\n')
                problems = check_layers.check(str(w.root))
                self.assertEqual(len(problems), 1 if flagged else 0, problems)
                if flagged:
                    self.assertIn(f'{path}:1: includes "{target}"', problems[0])


if __name__ == "__main__":
    ss.main()
