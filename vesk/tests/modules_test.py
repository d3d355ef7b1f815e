#!/usr/bin/env python3
"""End-to-end tests of `use`: where modules are searched for, and that each
runs once. Every case builds a directory tree in a private world, runs the
real vesk program in it and compares standard output, standard error and
the exit status exactly.

    modules_test.py --vesk PATH [Class]
"""
import os
import pathlib
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "testing"))
import suite_support as ss  # noqa: E402


def say(text):
    """Source of a module that prints one line."""
    return f'"{text}" puts cr\n'


class ModulesCase(ss.SuiteCase):
    def setUp(self):
        self.w = self.world()
        # The tree has a folder of its own beside the world's home.
        self.dir = self.w.path("tree")
        os.mkdir(self.dir)

    def tree(self, files):
        """Writes {relative path: text}; a value of None makes a directory."""
        for rel, text in files.items():
            path = os.path.join(self.dir, rel)
            if text is None:
                os.makedirs(path, exist_ok=True)
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)

    def vesk(self, *args, exe=None, vesk_path=None, cwd=None):
        env = {} if vesk_path is None else {"VESK_PATH": vesk_path}
        return self.w.run([exe or ss.ARGS.vesk, *args], env=env, cwd=cwd or self.dir, text=False)

    def expect(self, proc, out, err="", status=0):
        got = (proc.stdout.decode(errors="replace"), proc.stderr.decode(errors="replace"), proc.returncode)
        self.assertEqual(got, (out, err, status))


class SearchOrder(ModulesCase):
    def test_own_directory_before_working_directory(self):
        # m is beside the script and in the working directory; n only in the
        # working directory; the module a looks beside itself for b.
        self.tree({
            "m.vsk": say("cwd m"),
            "n.vsk": say("cwd n"),
            "b.vsk": say("cwd b"),
            "d/m.vsk": say("d m"),
            "d/main.vsk": '"m" use "n" use "sub/a" use "b" use\n',
            "d/sub/a.vsk": '"b" use\n',
            "d/sub/b.vsk": say("d/sub b"),
        })
        # After sub/a returns its directory is gone again: b is then found
        # in the working directory, not in d/sub.
        self.expect(self.vesk("d/main.vsk"), "d m\ncwd n\nd/sub b\ncwd b\n")

    def test_inline_code_starts_in_working_directory(self):
        self.tree({
            "m.vsk": say("cwd m"),
            "p/m.vsk": say("path m"),
            "p/q.vsk": say("path q"),
            "d/m.vsk": say("d m"),
            "d/a.vsk": '"m" use\n',
        })
        # Inline code has no module directory; d/a's own use looks in d.
        self.expect(self.vesk("-e", '"m" use "q" use "d/a" use', vesk_path="p"),
                    "cwd m\npath q\nd m\n")

    def test_bare_script_name_searches_dot(self):
        # A script given without a directory runs with "." as its module
        # directory; the module's source name shows the composed path.
        self.tree({
            "main.vsk": '"m" use\n',
            "m.vsk": '"boom" throw\n',
        })
        self.expect(self.vesk("main.vsk"), "",
                    "Error: boom\nCall stack:\n  in ./m.vsk\n  in main.vsk\n", 1)

    def test_relative_name_climbs_from_each_place(self):
        self.tree({
            "app/sub/main.vsk": '"../shared/m" use\n',
            "app/shared/m.vsk": say("app/shared m"),
            "shared/m.vsk": say("cwd shared m"),
        })
        self.expect(self.vesk("app/sub/main.vsk"), "app/shared m\n")
        self.expect(self.vesk("-e", '"../shared/m" use', cwd=os.path.join(self.dir, "app", "sub")),
                    "app/shared m\n")

    def test_vesk_path_skips_empty_entries(self):
        self.tree({
            "p1/a.vsk": say("p1 a"),
            "p2/a.vsk": say("p2 a"),
            "p2/b.vsk": '"from p2 b" throw\n',
            "p3/c.vsk": say("p3 c"),
        })
        code = '"a" use "c" use "b" use'
        # Empty entries (leading, doubled, trailing colon) add no place, so
        # the working directory is not searched twice and order is kept;
        # an entry ending in "/" is joined without a second slash.
        self.expect(self.vesk("-e", code, vesk_path=":p1::p2/:p3:"), "p1 a\np3 c\n",
                    "Error: from p2 b\nCall stack:\n  in p2/b.vsk\n  in <eval>\n", 1)
        self.expect(self.vesk("-e", code, vesk_path="p2::p1"), "p2 a\n",
                    "Error: module not found: c\nCall stack:\n  in <eval>\n", 1)

    def test_empty_or_unset_vesk_path_adds_nothing(self):
        self.tree({"p/a.vsk": say("p a"), "sub/a.vsk": say("sub a")})
        for vesk_path in ("", ":", None):
            with self.subTest(vesk_path=vesk_path):
                self.expect(self.vesk("-e", '"a" use', vesk_path=vesk_path), "",
                            "Error: module not found: a\nCall stack:\n  in <eval>\n", 1)

    def test_installed_library_directories(self):
        # The program in prefix/bin finds prefix/share/vesk/libs first, then
        # prefix/bin/libs; VESK_PATH and the working directory come before
        # both. A symbolic link to the program finds the target's libraries.
        exe = os.path.join(self.dir, "prefix", "bin", "vesk")
        self.tree({
            "prefix/bin": None,
            "prefix/share/vesk/libs/a.vsk": say("share a"),
            "prefix/share/vesk/libs/b.vsk": say("share b"),
            "prefix/share/vesk/libs/w.vsk": say("share w"),
            "prefix/bin/libs/a.vsk": say("bin a"),
            "prefix/bin/libs/c.vsk": say("bin c"),
            "prefix/bin/libs/w.vsk": say("bin w"),
            "p/b.vsk": say("path b"),
            "work/w.vsk": say("cwd w"),
            "other/bin": None,
        })
        shutil.copy2(ss.ARGS.vesk, exe)
        link = os.path.join(self.dir, "other", "bin", "vesk")
        os.symlink(exe, link)
        code = '"a" use "b" use "c" use "w" use'
        expected = "share a\npath b\nbin c\ncwd w\n"
        work = os.path.join(self.dir, "work")
        self.expect(self.vesk("-e", code, exe=exe, vesk_path=os.path.join(self.dir, "p"), cwd=work), expected)
        self.expect(self.vesk("-e", code, exe=link, vesk_path=os.path.join(self.dir, "p"), cwd=work), expected)
        # The plain program beside no libraries finds none of them.
        self.expect(self.vesk("-e", '"c" use', cwd=work), "",
                    "Error: module not found: c\nCall stack:\n  in <eval>\n", 1)


class Candidates(ModulesCase):
    def test_extensionless_name_found_before_vsk_beside_module(self):
        self.tree({
            "m": say("cwd bare m"),
            "d/m.vsk": say("d m"),
            "d/main.vsk": '"m" use\n',
        })
        self.expect(self.vesk("d/main.vsk"), "cwd bare m\n")

    def test_candidates_and_directories(self):
        self.tree({
            "k": None,                      # a directory never matches
            "k.vsk": say("k.vsk"),
            "u.VSK.vsk": say("u.VSK.vsk"),  # .VSK is not the extension
            "w.vsk.vsk": say("never"),      # w.vsk gets no second candidate
            "d.vsk": None,
        })
        code = ('"k" use "u.VSK" use '
                '[ "w.vsk" use ] [ puts cr ] try '
                '[ "d" use ] [ puts cr ] try')
        self.expect(self.vesk("-e", code), "k.vsk\nu.VSK.vsk\nmodule not found: w.vsk\nmodule not found: d\n")

    def test_absolute_name(self):
        self.tree({"abs/m.vsk": say("abs m")})
        absolute = os.path.join(self.dir, "abs", "m")
        # From a script in another directory; the candidate with .vsk added
        # is the second one tried.
        self.tree({"d/main.vsk": f'"{absolute}" use "{absolute}.vsk" use\n'})
        self.expect(self.vesk("d/main.vsk"), "abs m\n")
        missing = os.path.join(self.dir, "abs", "nope")
        self.expect(self.vesk("-e", f'"{missing}" use', vesk_path="abs"), "",
                    f"Error: module not found: {missing}\nCall stack:\n  in <eval>\n", 1)

    def test_import_leftovers_and_bad_name(self):
        self.tree({"k.vsk": "42\n", "j.vsk": say("j")})
        # The module's leftovers stay on the stack.
        self.expect(self.vesk("-e", '"k" use . import j 5 use'), "42\nj\n",
                    "Error: use expects symbol or string word name\nCall stack:\n  in <eval>\n", 1)


class LoadOnce(ModulesCase):
    def test_module_runs_once_per_key(self):
        self.tree({
            "m.vsk": say("m ran"),
            "sub": None,
            "d/main.vsk": '"../m" use "../m.vsk" use\n',
        })
        os.symlink("m.vsk", os.path.join(self.dir, "link.vsk"))
        absolute = os.path.join(self.dir, "m.vsk")
        code = f'"m" use "m.vsk" use "./m.vsk" use "sub/../m" use "link" use "{absolute}" use'
        self.expect(self.vesk("-e", code, "d/main.vsk"), "m ran\n")

    def test_script_using_itself_is_not_rerun(self):
        self.tree({"main.vsk": '"start" puts cr "main" use "./main.vsk" use "end" puts cr\n'})
        self.expect(self.vesk("main.vsk"), "start\nend\n")
        # Named twice on the command line it runs twice: only use skips.
        self.expect(self.vesk("main.vsk", "main.vsk"), "start\nend\nstart\nend\n")

    def test_failing_module_can_be_used_again(self):
        self.tree({
            "bad.vsk": '"bad ran" puts cr "oops" throw\n',
            "syn.vsk": say("never") + "[ 1 2\n",
            "d1/main.vsk": '[ "../d2/bad" use ] [ puts cr ] try "m" use\n',
            "d1/m.vsk": say("d1 m"),
            "d2/bad.vsk": '"oops d2" throw\n',
            "d2/m.vsk": say("d2 m"),
        })
        code = ('[ "bad" use ] [ puts cr ] try [ "bad" use ] [ puts cr ] try '
                '[ "syn" use ] [ puts cr ] try')
        self.expect(self.vesk("-e", code), "bad ran\noops\nbad ran\noops\n"
                    "Syntax error [syn.vsk:2:1]: unbalanced brackets (unclosed '[')\n")
        # After the failure the module directory is d1 again.
        self.expect(self.vesk("d1/main.vsk"), "oops d2\nd1 m\n")


class ByteOrderMark(ModulesCase):
    def test_editors_mark_is_no_code(self):
        # Some editors start a file with a UTF-8 byte-order mark. Before a
        # script's code, a module's comment or a module's error it is
        # dropped: the first line reads, and counts its columns, without it.
        mark = b"\xef\xbb\xbf"
        for name, text in (("main.vsk", b'"m" use "bad" use\n'), ("m.vsk", b'# a module\n"m" puts cr\n'),
                           ("bad.vsk", b"]\n")):
            pathlib.Path(self.dir, name).write_bytes(mark + text)
        self.expect(self.vesk("main.vsk"), "m\n",
                    "Error: Syntax error [./bad.vsk:1:1]: unexpected ']'\nCall stack:\n  in main.vsk\n", 1)


class Failures(ModulesCase):
    def test_module_not_found(self):
        self.tree({"main.vsk": '"before" puts cr "nosuch.vsk" use "after" puts cr\n'
                               ':: _main [ "main ran" puts cr ]\n'})
        self.expect(self.vesk("main.vsk"), "before\n",
                    "Error: module not found: nosuch.vsk\nCall stack:\n  in main.vsk\n", 1)
        self.expect(self.vesk("-e", '"nosuch" use'), "",
                    "Error: module not found: nosuch\nCall stack:\n  in <eval>\n", 1)

    def test_cannot_open_module(self):
        # A regular file this process may not read: a private one when not
        # running as root, else a write-only kernel setting.
        if os.getuid() != 0:
            self.tree({"locked/m.vsk": say("never")})
            os.chmod(os.path.join(self.dir, "locked", "m.vsk"), 0)
            place, name = os.path.join(self.dir, "locked"), "m.vsk"
        else:
            place, name = "/proc/sys/vm", "compact_memory"
        path = os.path.join(place, name)
        if not os.path.isfile(path):
            self.skipTest(f"{path} is not here")
        try:
            open(path, "rb").close()
            self.skipTest(f"{path} is readable here")
        except OSError:
            pass
        code = f'[ "{name}" use ] [ puts cr ] try "{name}" use'
        self.expect(self.vesk("-e", code, vesk_path=place), f"cannot open file '{path}'\n",
                    f"Error: cannot open file '{path}'\nCall stack:\n  in <eval>\n", 1)

    def test_cannot_open_script(self):
        self.expect(self.vesk("nosuch.vsk"), "", "Error: cannot open file 'nosuch.vsk'\n", 1)


if __name__ == "__main__":
    ss.main("vesk")
