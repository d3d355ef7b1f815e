#!/usr/bin/env python3
"""End-to-end tests of bundled mode: a copy of the vesk program with a ZIP
archive appended runs the program stored in it. Archives are written by
Python's zipfile (stored and deflated members) or by veskc; each case
compares standard output, standard error and the exit status exactly.

    bundled_test.py --vesk PATH --veskc PATH [Class]
"""
import io
import os
import pathlib
import shutil
import struct
import sys
import unittest
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "testing"))
import suite_support as ss  # noqa: E402

STORED, DEFLATED = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
BANNER = 'Vesk v0.4.1 REPL ready. Type "exit" or Ctrl+D to quit.\n'
# Fed to every bundle: a REPL that starts would run it and say so.
REPL_PROBE = b'"REPL RAN" puts cr\n'


def say(text):
    return f'"{text}" puts cr\n'


# Long enough that zlib codes it as a dynamic-Huffman block with matches.
LONG_COMMENT = "".join(f"# line {i}: the quick brown fox {i * i % 97} jumps over the lazy dog\n"
                       for i in range(60))


def archive(members, compression=STORED):
    """ZIP bytes of [(name, text)] in that order; a name ending in "/" is a
    directory entry. A member may be (name, text, compression)."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as zf:
        for member in members:
            name, text = member[0], member[1]
            kind = member[2] if len(member) > 2 else compression
            data = text.encode() if isinstance(text, str) else text
            zf.writestr(zipfile.ZipInfo(name, (2024, 1, 2, 3, 4, 6)), data, compress_type=kind)
    return buf.getvalue()


def end_record(zip_bytes):
    """(position, cd size, cd offset) of the end record of a comment-less archive."""
    pos = len(zip_bytes) - 22
    assert zip_bytes[pos:pos + 4] == b"PK\x05\x06"
    size, offset = struct.unpack_from("<II", zip_bytes, pos + 12)
    return pos, size, offset


def damaged(exe):
    """What a bundle whose archive cannot be read says before it stops."""
    return f"Error loading bundled archive: {exe}: the archive appended to this program is cut short or damaged\n"


def patched(zip_bytes, at, fmt, value):
    out = bytearray(zip_bytes)
    struct.pack_into(fmt, out, at, value)
    return bytes(out)


class BundledCase(ss.SuiteCase):
    def setUp(self):
        self.w = self.world()
        self.dir = str(self.w.root)
        self.work = self.w.path("work")
        os.mkdir(self.work)

    def write(self, rel, text, base=None):
        path = os.path.join(base or self.work, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def bundle(self, zip_bytes, name="app"):
        """A copy of vesk with zip_bytes appended."""
        exe = os.path.join(self.dir, name)
        shutil.copyfile(ss.ARGS.vesk, exe)
        with open(exe, "ab") as f:
            f.write(zip_bytes)
        os.chmod(exe, 0o755)
        return exe

    def run_bundle(self, exe, *args, stdin=REPL_PROBE, vesk_path=None):
        env = {} if vesk_path is None else {"VESK_PATH": vesk_path}
        return self.w.run([exe, *args], env=env, cwd=self.work, input=stdin, stdin=None, text=False)

    def expect(self, proc, out, err="", status=0):
        got = (proc.stdout.decode(errors="replace"), proc.stderr.decode(errors="replace"), proc.returncode)
        self.assertEqual(got, (out, err, status))


class Manifest(BundledCase):
    def test_manifest_entry_with_blanks_runs_only_the_entry(self):
        exe = self.bundle(archive([
            ("other.vsk", say("other")),
            ("main.vsk", say("main")),
            (".vesk_entry", " main.vsk\r\n"),
        ]))
        # With a manifest and no _main the program ends: no REPL.
        self.expect(self.run_bundle(exe), "main\n")

    def test_manifest_entry_is_normalised(self):
        exe = self.bundle(archive([
            ("app/main.vsk", '"in app" puts cr "boom" throw\n', DEFLATED),
            (".vesk_entry", "\t./app//main.vsk \n"),
        ]))
        self.expect(self.run_bundle(exe), "in app\n", "Error: boom\nCall stack:\n  in app/main.vsk\n", 1)

    def test_bad_manifests(self):
        cases = [
            ("only blanks", " \t\r\n \n", "Error: empty .vesk_entry manifest in bundled archive\n"),
            ("empty", "", "Error: empty .vesk_entry manifest in bundled archive\n"),
            # Vertical tab is not trimmed; the message keeps the path as given.
            ("vertical tab", "\x0bmain.vsk\n", "Error: VFS file not found: \x0bmain.vsk\n"),
            ("missing entry", "./nope.vsk", "Error: VFS file not found: ./nope.vsk\n"),
        ]
        for label, manifest, err in cases:
            with self.subTest(label):
                exe = self.bundle(archive([("main.vsk", say("main")), (".vesk_entry", manifest)]))
                self.expect(self.run_bundle(exe), "", err, 1)

    def test_manifest_with_main_word(self):
        exe = self.bundle(archive([
            ("main.vsk", ':: _main [ "main word" puts cr ]\n' + say("main file")),
            ("extra.vsk", say("never")),
            (".vesk_entry", "main.vsk"),
        ]))
        self.expect(self.run_bundle(exe), "main file\nmain word\n")


class NoManifest(BundledCase):
    def test_sources_run_in_archive_order_once(self):
        # app.vsk comes first and pulls lib in with use; lib.vsk is not run
        # a second time. Only .vsk members (any letter case) are sources.
        exe = self.bundle(archive([
            ("app.vsk", '"app start" puts cr "lib" use "app end" puts cr\n'),
            ("notes.txt", say("never")),
            ("dir/", ""),
            ("lib.vsk", LONG_COMMENT + say("lib ran"), DEFLATED),
            ("z/X.VSK", '"X" puts cr "./lib.vsk" use\n'),
            ("x.vskx", say("never")),
        ]))
        # The sources ran and define no _main: the program ends with status
        # 0 and the REPL does not start.
        self.expect(self.run_bundle(exe), "app start\nlib ran\napp end\nX\n")

    def test_duplicate_member_keeps_first_place_last_bytes(self):
        exe = self.bundle(archive([
            ("a.vsk", say("first a")),
            ("b.vsk", say("b")),
            ("./a.vsk", say("last a")),
        ]))
        self.expect(self.run_bundle(exe), "last a\nb\n")

    def test_main_word_after_all_sources(self):
        exe = self.bundle(archive([
            ("a.vsk", ':: _main [ "main word" puts cr ]\n' + say("a")),
            ("b.vsk", say("b")),
        ], DEFLATED))
        self.expect(self.run_bundle(exe), "a\nb\nmain word\n")

    def test_arguments_are_not_options(self):
        exe = self.bundle(archive([("main.vsk", "[ puts cr ] hsargs qfor\n")]))
        args = ["-h", "--version", "-e", "1 .", "--", "x.vsk"]
        self.expect(self.run_bundle(exe, *args), "".join(a + "\n" for a in [exe, *args]))

    def test_archive_without_sources_starts_repl(self):
        repl = BANNER + "vesk> Bye!\n"
        for label, members in (("notes only", [("notes.txt", "text")]), ("no members", [])):
            with self.subTest(label):
                exe = self.bundle(archive(members))
                self.expect(self.run_bundle(exe, stdin=b"exit\n"), repl)


class UseInArchive(BundledCase):
    def test_use_inside_archive_directory(self):
        # The entry app/main.vsk uses u1..u9, each laid out so that exactly
        # one place of the search order holds the expected copy.
        absolute = self.write("abs/m.vsk", say("disk abs"))
        main = "".join(f'"{name}" use\n' for name in ("u1", "u2", "u3", "u4", "u5", "u6"))
        main += '[ "u7" use ] [ puts cr ] try\n'
        main += '"./u2" use "libs/u3" use "app/u1.vsk" use\n'   # already loaded
        main += f'"{absolute}" use\n'
        main += '[ "/only/in/archive" use ] [ puts cr ] try\n'
        main += '"sub/s" use "../win/u8" use\n'
        main += '"boom" use\n'
        members = [
            ("app/main.vsk", main),
            ("app/u1.vsk", say("archive app/u1")),
            ("u1.vsk", say("wrong root u1")),
            ("libs/u1.vsk", say("wrong libs u1")),
            ("u2.vsk", say("archive root u2"), DEFLATED),
            ("libs/u2.vsk", say("wrong libs u2")),
            ("libs/u3.vsk", say("archive libs/u3")),
            # the bare name is tried everywhere before name.vsk
            ("libs/u4", say("archive libs/u4 bare")),
            ("app/u4.vsk", say("wrong app/u4.vsk")),
            ("app/u6.vsk", say("wrong app/u6.vsk")),
            (absolute.lstrip("/"), say("wrong archived abs")),
            ("only/in/archive.vsk", say("wrong")),
            ("app/sub/s.vsk", '"../shared/m" use\n'),
            ("app/shared/m.vsk", say("archive app/shared/m")),
            ("shared/m.vsk", say("wrong shared/m")),
            ("win\\u8.vsk", say("archive win/u8")),   # a backslash reads as "/"
            ("libs/boom.vsk", '"boom" throw\n', DEFLATED),
            (".vesk_entry", "app/main.vsk"),
        ]
        exe = self.bundle(archive(members))
        self.write("u5.vsk", say("disk u5"))
        self.write("u6", say("disk u6 bare"))
        self.write("app/u7.vsk", say("wrong: beside the member on disk"))
        out = ("archive app/u1\narchive root u2\narchive libs/u3\narchive libs/u4 bare\n"
               "disk u5\ndisk u6 bare\nmodule not found: u7\ndisk abs\n"
               "module not found: /only/in/archive\narchive app/shared/m\narchive win/u8\n")
        err = "Error: boom\nCall stack:\n  in libs/boom.vsk\n  in app/main.vsk\n"
        self.expect(self.run_bundle(exe), out, err, 1)

    def test_editors_mark_is_no_code(self):
        # A byte-order mark before an archived source, the entry or a module
        # it uses, is dropped as it is from a file on disk.
        mark = b"\xef\xbb\xbf"
        exe = self.bundle(archive([
            ("main.vsk", mark + b'"m" use "main" puts cr\n'),
            ("libs/m.vsk", mark + b'# a module\n"m" puts cr\n', DEFLATED),
        ]))
        self.expect(self.run_bundle(exe), "m\nmain\n")

    def test_vesk_path_in_bundled_mode(self):
        exe = self.bundle(archive([("main.vsk", '"p" use "q" use\n'), ("libs/q.vsk", say("archive q"))]))
        self.write("lib/p.vsk", say("path p"))
        self.write("lib/q.vsk", say("wrong path q"))
        self.expect(self.run_bundle(exe, vesk_path="lib"), "path p\narchive q\n")


class FileWords(BundledCase):
    def test_file_words_see_archive(self):
        main = r'''
:: show [ repr puts cr ]
:: try. [ [ "error: " swap + ] try show ]
"" listd show
"data" listd show
"./data/" listd show
"diskdir" listd show
[ "data/a.txt" listd ] try.
[ "nope" listd ] try.
:: st [ fstat local m [ "exists" "isfile" "isdir" "size" "mtime" ] [ m swap mget ] map show ]
"data/a.txt" st
"data" st
"" st
"nope" st
"data/a.txt" readf q2s show
"data//sub/../a.txt" "rb" fopen local h
h readl show show h readl show show h readl show show h fdnum show
[ h "x" write ] try.
h close [ h readl ] try.
"shadow.txt" readf q2s show
"shadow.txt" "r+" fopen readl drop show
"shadow.txt" fstat "size" mget show
"code/lib.vsk" src
'''
        exe = self.bundle(archive([
            ("main.vsk", main),
            ("data/a.txt", "alpha\r\nbeta\r", DEFLATED),
            ("data/sub/b.txt", "b"),
            ("code/lib.vsk", say("src ran")),
            ("Top.txt", ""),
            ("shadow.txt", "archive shadow"),
            (".vesk_entry", "main.vsk"),
        ]))
        # A disk file of a member's name: fopen "r" reads the member, "r+"
        # and fstat see the disk.
        self.write("shadow.txt", "disk shadow\n")
        self.write("diskdir/f", "")
        out = "\n".join([
            '[ ".vesk_entry" "Top.txt" "code" "data" "main.vsk" "shadow.txt" ]',
            '[ "a.txt" "sub" ]',
            '[ "a.txt" "sub" ]',
            '[ "f" ]',
            "\"error: directory not found: 'data/a.txt'\"",
            "\"error: directory not found: 'nope'\"",
            "[ 1 1 0 12 0 ]",
            "[ 1 0 1 0 0 ]",
            "[ 1 0 1 0 0 ]",
            "[ 0 0 0 0 0 ]",
            '"alpha\\r\\nbeta\\r"',
            "1", '"alpha"', "1", '"beta\\r"', "0", '""', "-1",
            '"error: cannot write to read-only bundled VFS file"',
            '"error: readl on closed VFS file"',
            '"archive shadow"',
            '"disk shadow"',
            "12",
            "src ran",
        ]) + "\n"
        self.expect(self.run_bundle(exe), out)


class DamagedArchives(BundledCase):
    def test_damaged_archives(self):
        one = archive([("main.vsk", say("main"))])
        _, _, cd = end_record(one)
        two = archive([("main.vsk", say("main")), ("b.vsk", say("b"))])
        _, _, cd2 = end_record(two)
        second = cd2 + 46 + len("main.vsk")
        packed = archive([("main.vsk", say("main") * 20)], DEFLATED)
        cases = [
            ("crc", patched(one, cd + 16, "<I", 0x12345678), "zip: CRC-32 mismatch for main.vsk"),
            ("method", patched(one, cd + 10, "<H", 12), "zip: unsupported compression method 12 for main.vsk"),
            # the local header offset points at the central directory itself
            ("local offset", patched(one, cd + 42, "<I", cd), "zip: invalid local file header for main.vsk"),
            ("payload", patched(one, cd + 20, "<I", 1000), "zip: payload out of bounds for main.vsk"),
            ("stored size", patched(one, cd + 24, "<I", 3), "zip: stored size mismatch for main.vsk"),
            ("second header", patched(two, second, "<I", 0), "zip: invalid central directory header"),
            # first byte of the deflate stream: final block of type 3
            ("inflate", patched(packed, 30 + len("main.vsk"), "<B", 0x07), "inflate: reserved block type 3"),
        ]
        for label, data, message in cases:
            with self.subTest(label):
                exe = self.bundle(data)
                self.expect(self.run_bundle(exe), "", f"Error loading bundled archive: {message}\n", 1)

    def test_bundle_without_a_usable_archive_refuses_to_run(self):
        """Bytes follow the interpreter's image but no archive can be read from
        them: a copy cut short, bytes appended after it, an edited end record.
        Run as the bare interpreter it would take its argument and its input
        for code."""
        one = archive([("main.vsk", say("main"))])
        pos, _, cd = end_record(one)
        cases = [
            ("cut by 1 byte", one[:-1]),
            ("cut by 10 bytes", one[:-10]),
            ("1,000 bytes appended", one + b"\n" * 1000),
            ("70,000 bytes appended", one + b"x" * 70000),
            ("end record signature", patched(one, pos, "<I", 0x06054B51)),
            ("end record comment length", patched(one, pos + 20, "<H", 5)),
            # central directory said to start before the file begins
            ("end record offset", patched(one, pos + 16, "<I", 0xFFFFFF00)),
            ("end record disk number", patched(one, pos + 4, "<H", 1)),
            ("first central header", patched(one, cd, "<I", 0)),
            ("one byte appended to the image", b"\0"),
        ]
        self.write("notes.txt", say("code from notes.txt"))
        for label, data in cases:
            with self.subTest(label):
                exe = self.bundle(data)
                self.expect(self.run_bundle(exe), "", damaged(exe), 1)
                self.expect(self.run_bundle(exe, "notes.txt"), "", damaged(exe), 1)

    def test_cut_veskc_bundle_refuses_to_run(self):
        src = self.write("main.vsk", say("bundled main"))
        exe = os.path.join(self.dir, "made")
        made = self.w.run([ss.ARGS.veskc, "-r", ss.ARGS.vesk, exe, src], cwd=self.dir)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.expect(self.run_bundle(exe), "bundled main\n")
        with open(exe, "r+b") as f:
            f.truncate(os.path.getsize(exe) - 1)
        self.expect(self.run_bundle(exe, "-e", say("inline")), "", damaged(exe), 1)


class VeskcBundles(BundledCase):
    def test_veskc_bundles(self):
        src = os.path.join(self.dir, "src")
        self.write("b.vsk", say("b"), base=src)
        self.write("a.vsk", '"a" puts cr "lib/util" use\n', base=src)
        self.write("lib/util.vsk", say("util") + ':: _main [ "main word" puts cr ]\n', base=src)
        self.write("data.txt", "payload", base=src)
        for label, extra, out in (
            # without a manifest: sorted names, util already loaded by a.vsk
            ("sources", [], "a\nutil\nb\nmain word\n"),
            # with a manifest only the entry runs; util is never loaded
            ("entry", ["-e", "b.vsk"], "b\n"),
        ):
            with self.subTest(label):
                exe = os.path.join(self.dir, "out-" + label)
                made = self.w.run([ss.ARGS.veskc, "-r", ss.ARGS.vesk, *extra, exe, src], cwd=self.dir)
                self.assertEqual((made.stdout, made.stderr, made.returncode),
                                 (f"Executable bundled into {exe}\n", "", 0))
                self.expect(self.run_bundle(exe), out)


NOBODY = 65534
SETPRIV = shutil.which("setpriv", path="/usr/bin:/bin")


class UnreadableExecutable(BundledCase):
    """Programs installed with mode 0711, run by a user who may run them but
    not read them: a bundle cannot read its archive and must not run what it
    is given as code; vesk itself works as before."""

    def setUp(self):
        if os.geteuid() != 0 or not SETPRIV:
            raise unittest.SkipTest("running as another user needs root and setpriv")
        super().setUp()
        if not all(os.stat(p).st_mode & 0o001 for p in pathlib.Path(self.dir).parents):
            raise unittest.SkipTest("another user cannot reach " + self.dir)
        os.chmod(self.dir, 0o711)
        self.place = self.w.path("installed")
        os.mkdir(self.place, 0o755)
        self.home = self.w.path("nobody")
        os.mkdir(self.home)
        os.chown(self.home, NOBODY, NOBODY)
        with open(os.path.join(self.home, "notes.txt"), "w") as f:
            f.write(say("code from notes.txt"))

    def install(self, source, name):
        exe = os.path.join(self.place, name)
        shutil.copyfile(source, exe)
        os.chmod(exe, 0o711)
        return exe

    def as_nobody(self, argv, stdin=REPL_PROBE):
        cmd = [SETPRIV, f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *argv]
        return self.w.run(cmd, env={"HOME": self.home}, cwd=self.home, input=stdin, stdin=None, text=False)

    def test_bundle_refuses_and_vesk_runs(self):
        app = self.install(self.bundle(archive([("main.vsk", say("bundled main"))])), "app")
        vesk = self.install(ss.ARGS.vesk, "vesk")
        refused = f"Error loading bundled archive: cannot read file: {app}: Permission denied\n"
        cases = [
            ("bundle, code on stdin", [app], "", refused, 1),
            ("bundle, a file argument", [app, "notes.txt"], "", refused, 1),
            ("vesk, inline code", [vesk, "-e", say("inline")], "inline\n", "", 0),
            ("vesk, a source file", [vesk, "notes.txt"], "code from notes.txt\n", "", 0),
            ("vesk, the REPL", [vesk], BANNER + "vesk> REPL RAN\n ok\nvesk> Bye!\n", "", 0),
        ]
        for label, argv, out, err, status in cases:
            with self.subTest(label):
                self.expect(self.as_nobody(argv), out, err, status)

    def test_veskc_reports_unreadable_runtime(self):
        vesk = self.install(ss.ARGS.vesk, "vesk")
        veskc = os.path.join(self.place, "veskc")
        shutil.copyfile(ss.ARGS.veskc, veskc)
        os.chmod(veskc, 0o755)
        os.mkdir(os.path.join(self.home, "src"))
        shutil.copyfile(os.path.join(self.home, "notes.txt"), os.path.join(self.home, "src", "main.vsk"))
        refused = f"Error: cannot read file: {vesk}: Permission denied\n"
        for label, argv in (("beside veskc", [veskc]), ("named by -r", [veskc, "-r", vesk])):
            with self.subTest(label):
                self.expect(self.as_nobody([*argv, "out", "src"]), "", refused, 1)
                self.assertFalse(os.path.exists(os.path.join(self.home, "out")))


if __name__ == "__main__":
    ss.main("vesk", "veskc")
