#!/usr/bin/env python3
"""End-to-end tests of veskc: bundles built from a tree in a private world are
run with the real interpreter and checked with zipfile and unzip.

    veskc_test.py --veskc PATH --vesk PATH [Class]
"""
import os
import pathlib
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "testing"))
import suite_support as ss  # noqa: E402

USAGE = (
    "Vesk compiler/bundler v0.4.1\n"
    "Usage: veskc [options] <out-bin-path> <src1> [src2...]\n\n"
    "Options:\n"
    "  -f, --force           Overwrite output binary if it already exists\n"
    "  -e, --entry <file>    Specify entry .vsk file inside the bundle\n"
    "  -r, --runtime <path>  Path to the vesk interpreter binary\n"
    "  -h, --help            Show this help message\n"
)

NOT_FOUND = (
    "Error: vesk runtime interpreter binary not found. "
    "Install vesk on PATH, place it alongside veskc, or pass --runtime <path>.\n"
)

# The program: two source directories sharing a name, a library module and
# a loose entry file that pulls the module in with `use`.
SOURCES = {
    "app/b.vsk": '"b" puts cr\n',
    "app/a.vsk": '"a" puts cr\n',
    "app/lib/util.vsk": ':: greet [ "hello from util" puts cr ]\n',
    "app/notes.txt": "not code\n",
    "app2/a.vsk": '"WRONG a" puts cr\n',
    "app2/d.vsk": '"d" puts cr\n',
    "main.vsk": '"lib/util" use\n:: _main [ greet [ puts cr ] hsargs qfor ]\n',
}


class VeskcCase(ss.SuiteCase):
    def setUp(self):
        self.w = self.world()
        # Its own folder: some cases check that nothing was left in it.
        self.dir = self.w.path("work")
        os.mkdir(self.dir)
        self.env = dict(self.w.env)

    def path(self, rel):
        return os.path.join(self.dir, rel)

    def write(self, rel, text):
        p = self.path(rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w") as f:
            f.write(text)
        return p

    def run_in(self, args, cwd, env=None, **kw):
        return self.w.run(args, env=env, cwd=cwd, timeout=120, **kw)

    def veskc(self, *args, env=None, exe=None, preexec_fn=None):
        return self.run_in([exe or ss.ARGS.veskc, *args], self.dir, env or self.env, preexec_fn=preexec_fn)

    def make_program(self):
        for rel, text in SOURCES.items():
            self.write(rel, text)

    def bundle(self, out, *args):
        r = self.veskc("-r", ss.ARGS.vesk, out, *args)
        self.assertEqual((r.returncode, r.stderr), (0, ""), r.stderr)
        self.assertEqual(r.stdout, "Executable bundled into " + out + "\n")
        return self.path(out)

    def assert_fails(self, r, stderr, stdout=""):
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, stderr)
        self.assertEqual(r.stdout, stdout)

    def snapshot(self):
        """Every file under the work folder with its bytes."""
        files = {}
        for root, _, names in os.walk(self.dir):
            for name in names:
                p = os.path.join(root, name)
                with open(p, "rb") as f:
                    files[os.path.relpath(p, self.dir)] = f.read()
        return files

    def run_bundle(self, exe, *args):
        # Run from elsewhere with the sources gone: everything must come
        # from the archive.
        moved = self.path("moved")
        os.makedirs(moved, exist_ok=True)
        for rel in ("app", "app2", "main.vsk"):
            if os.path.exists(self.path(rel)):
                shutil.move(self.path(rel), moved)
        elsewhere = tempfile.mkdtemp(dir=self.dir)
        return self.run_in([exe, *args], elsewhere, self.env)


class Options(VeskcCase):
    def test_usage_and_help(self):
        for args, status in (([], 1), (["out.bin"], 1), (["-h", "out.bin", "a.vsk"], 0),
                             (["out.bin", "a.vsk", "--help", "--bogus"], 0),
                             (["-f", "only.bin"], 1)):
            with self.subTest(args=args):
                r = self.veskc(*args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (status, USAGE, ""))
        self.assertEqual(os.listdir(self.dir), [])

    def test_option_errors(self):
        cases = [
            (["--entry"], "Error: --entry requires a filename\n"),
            (["out", "a.vsk", "-e"], "Error: -e requires a filename\n"),
            (["-r"], "Error: -r requires a path\n"),
            (["out", "--runtime"], "Error: --runtime requires a path\n"),
            (["-x", "out", "a.vsk"], "Error: unknown option '-x'\n"),
            (["out", "a.vsk", "-"], "Error: unknown option '-'\n"),
            (["--force=yes", "out", "a.vsk"], "Error: unknown option '--force=yes'\n"),
        ]
        for args, err in cases:
            with self.subTest(args=args):
                self.assert_fails(self.veskc(*args), err)
        self.assertEqual(os.listdir(self.dir), [])


class Bundles(VeskcCase):
    def test_bundle_without_entry_runs_every_source(self):
        self.make_program()
        out = self.bundle("prog", "app", "app2", "./app/../main.vsk")
        with zipfile.ZipFile(out) as z:
            self.assertEqual(z.namelist(), ["a.vsk", "b.vsk", "lib/util.vsk", "notes.txt",
                                            "d.vsk", "main.vsk"])
            self.assertEqual(z.read("a.vsk").decode(), SOURCES["app/a.vsk"])
            self.assertEqual(z.read("notes.txt").decode(), SOURCES["app/notes.txt"])
        self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o755)
        t = self.run_in(["unzip", "-t", out], self.dir)
        # Status 1 is unzip's warning about the interpreter bytes in front.
        self.assertIn(t.returncode, (0, 1), t.stdout + t.stderr)
        self.assertIn("No errors detected", t.stdout)

        r = self.run_bundle(out, "x", "y z")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(r.stdout, "a\nb\nd\nhello from util\n" + out + "\nx\ny z\n")

    def test_bundle_with_entry_uses_module_from_archive(self):
        self.make_program()
        out = self.bundle("prog", "--entry", "./main.vsk", "app", "main.vsk")
        with zipfile.ZipFile(out) as z:
            names = z.namelist()
            self.assertEqual(names[-1], ".vesk_entry")
            self.assertEqual(z.read(".vesk_entry"), b"main.vsk")
        r = self.run_bundle(out, "--", "-e")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(r.stdout, "hello from util\n" + out + "\n--\n-e\n")

    def test_member_names(self):
        self.write("x/main.vsk", "")
        self.write("tree/real/f.vsk", "")
        os.symlink("real/f.vsk", self.path("tree/link.vsk"))
        os.symlink("real", self.path("tree/dirlink"))
        self.bundle("prog", os.path.abspath(self.path("x/main.vsk")), "tree")
        with zipfile.ZipFile(self.path("prog")) as z:
            self.assertEqual(z.namelist(), ["main.vsk", "link.vsk", "real/f.vsk"])


class Refusals(VeskcCase):
    def test_existing_output_needs_force(self):
        self.make_program()
        self.write("prog", "old")
        r = self.veskc("-r", ss.ARGS.vesk, "prog", "main.vsk")
        self.assert_fails(r, "File prog exists, won't overwrite! (use -f to overwrite)\n")
        with open(self.path("prog")) as f:
            self.assertEqual(f.read(), "old")
        self.bundle("prog", "-f", "main.vsk", "app")
        with zipfile.ZipFile(self.path("prog")) as z:
            self.assertEqual(z.namelist()[0], "main.vsk")

    def test_bundle_as_runtime_refused(self):
        self.make_program()
        out = self.bundle("prog", "main.vsk")
        r = self.veskc("-r", out, "again", "main.vsk")
        self.assert_fails(
            r, "Error: runtime binary '" + out + "' already contains an appended ZIP archive\n")
        self.assertFalse(os.path.exists(self.path("again")))

    def test_source_and_entry_errors(self):
        self.make_program()
        os.mkfifo(self.path("fifo"))
        cases = [
            (["out", "nope.vsk"], "Error: source path does not exist: nope.vsk\n"),
            (["out", "main.vsk", "fifo"], "Error: unsupported source file type: fifo\n"),
            (["-e", "./lib/../other.vsk", "out", "app"],
             "Error: entry file 'other.vsk' was not found among bundled sources\n"),
        ]
        for args, err in cases:
            with self.subTest(args=args):
                self.assert_fails(self.veskc("-r", ss.ARGS.vesk, *args), err)
                self.assertFalse(os.path.exists(self.path("out")))

    def test_output_that_is_an_input_refused(self):
        # -f replaces the output, which must not be the runtime or a source
        # under any name. Any regular file serves as the runtime.
        self.make_program()
        self.write("rt/vesk", "not an interpreter\n")
        os.link(self.path("main.vsk"), self.path("hard.vsk"))
        os.symlink("main.vsk", self.path("soft.vsk"))
        source = "Error: output file '{}' is the same file as the source '{}'\n"
        cases = [
            (["main.vsk", "main.vsk"], source.format("main.vsk", "main.vsk")),
            (["./main.vsk", "app", "main.vsk"], source.format("./main.vsk", "main.vsk")),
            (["hard.vsk", "main.vsk"], source.format("hard.vsk", "main.vsk")),
            (["soft.vsk", "main.vsk"], source.format("soft.vsk", "main.vsk")),
            (["app/lib/util.vsk", "main.vsk", "app"], source.format("app/lib/util.vsk", "app/lib/util.vsk")),
            (["rt/vesk", "main.vsk"],
             "Error: output file 'rt/vesk' is the same file as the runtime 'rt/vesk'\n"),
        ]
        before = self.snapshot()
        for args, err in cases:
            with self.subTest(args=args):
                self.assert_fails(self.veskc("-f", "-r", "rt/vesk", *args), err)
                self.assertEqual(self.snapshot(), before)

    def test_source_too_large_refused(self):
        self.write("main.vsk", "")
        big = self.path("big.dat")
        with open(big, "wb") as f:
            f.truncate(1 << 31)  # sparse: costs no disk and is never read
        r = self.veskc("-r", ss.ARGS.vesk, "out", "main.vsk", "big.dat")
        self.assert_fails(r, "Error: source file too large to bundle (2 GiB or more): big.dat\n")
        self.assertFalse(os.path.exists(self.path("out")))


class RuntimeLookup(VeskcCase):
    def test_runtime_lookup(self):
        self.write("main.vsk", '"ok" puts cr\n')
        bin_dir, path_dir, empty = self.path("bin"), self.path("pathdir"), self.path("empty")
        for d in (bin_dir, path_dir, empty):
            os.makedirs(d)
        veskc = os.path.join(bin_dir, "veskc")
        shutil.copy2(ss.ARGS.veskc, veskc)
        os.symlink(ss.ARGS.vesk, os.path.join(path_dir, "vesk"))
        bare = dict(self.env, PATH=empty)

        cases = [
            ("nothing anywhere", bare, [], None),
            ("VESK_RUNTIME", dict(bare, VESK_RUNTIME=ss.ARGS.vesk), [], ss.ARGS.vesk),
            ("empty VESK_RUNTIME", dict(bare, VESK_RUNTIME=""), [], None),
            ("PATH", dict(bare, PATH="::" + empty + ":" + path_dir), [], ss.ARGS.vesk),
            ("--runtime has no fallback", dict(bare, VESK_RUNTIME=ss.ARGS.vesk),
             ["-r", self.path("missing")], None),
            ("directory is no runtime", dict(bare, VESK_RUNTIME=ss.ARGS.vesk), ["-r", empty], None),
        ]
        for what, env, extra, runtime in cases:
            with self.subTest(what):
                r = self.veskc(*extra, "-f", "out", "main.vsk", env=env, exe=veskc)
                if runtime is None:
                    self.assert_fails(r, NOT_FOUND)
                else:
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(self.run_in([self.path("out")], self.dir).stdout, "ok\n")

        os.symlink(ss.ARGS.vesk, os.path.join(bin_dir, "vesk"))
        r = self.veskc("-f", "out", "main.vsk", env=bare, exe=veskc)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.run_in([self.path("out")], self.dir).stdout, "ok\n")


class OutputFile(VeskcCase):
    def test_failed_write_keeps_old_bundle(self):
        self.make_program()
        out = self.bundle("prog", "main.vsk", "app")
        with open(out, "rb") as f:
            old = f.read()
        before = sorted(os.listdir(self.dir))

        def small_files():
            # Writes past 64 KiB fail with EFBIG instead of killing veskc.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))

        r = self.veskc("-r", ss.ARGS.vesk, "-f", "prog", "app2", preexec_fn=small_files)
        self.assert_fails(r, "Error: failed writing bundled executable: prog\n")
        with open(out, "rb") as f:
            self.assertEqual(f.read(), old)
        self.assertEqual(sorted(os.listdir(self.dir)), before)
        r = self.run_bundle(out)
        self.assertEqual((r.returncode, r.stdout), (0, "a\nb\nhello from util\n" + out + "\n"))

    def test_output_that_cannot_be_created(self):
        self.write("main.vsk", "")
        os.makedirs(self.path("outdir"))
        cases = [
            (["no/such/dir/out"], "Error: cannot create output file: no/such/dir/out\n"),
            (["-f", "outdir"], "Error: cannot create output file: outdir\n"),
            ([""], "Error: cannot create output file: \n"),
        ]
        for args, err in cases:
            with self.subTest(args=args):
                self.assert_fails(self.veskc("-r", ss.ARGS.vesk, *args, "main.vsk"), err)
        self.assertTrue(os.path.isdir(self.path("outdir")))
        self.assertEqual(sorted(os.listdir(self.dir)), ["main.vsk", "outdir"])

    def test_output_through_a_descriptor_link_refused(self):
        # A rename there would replace the file the shell redirected to (and
        # the success line would land in the bundle): the file stays as the
        # shell left it, content, mode and all.
        self.write("main.vsk", "")
        log = self.path("build.log")
        for redirect, out in ((">>", "/dev/stdout"), (">", "/proc/self/fd/1"), (">>", "/dev/fd/1")):
            with self.subTest(redirect=redirect, out=out):
                self.write("build.log", "important\n")
                os.chmod(log, 0o640)
                with open(log, "ab" if redirect == ">>" else "wb") as f:
                    r = self.run_in([ss.ARGS.veskc, "-r", ss.ARGS.vesk, "-f", out, "main.vsk"], self.dir, self.env,
                                    capture_output=False, stdout=f, stderr=subprocess.PIPE)
                self.assertEqual((r.returncode, r.stderr), (1, "Error: cannot create output file: " + out + "\n"))
                with open(log, "rb") as f:
                    self.assertEqual(f.read(), b"important\n" if redirect == ">>" else b"")
                self.assertEqual(stat.S_IMODE(os.stat(log).st_mode), 0o640)
                self.assertEqual(sorted(os.listdir(self.dir)), ["build.log", "main.vsk"])

    def test_force_through_symlink_replaces_target(self):
        self.write("main.vsk", '"new" puts cr\n')
        self.write("real/prog", "old")
        os.symlink("real/prog", self.path("prog"))
        self.bundle("prog", "-f", "main.vsk")
        self.assertTrue(os.path.islink(self.path("prog")))
        self.assertEqual(self.run_in([self.path("prog")], self.dir).stdout, "new\n")
        self.assertEqual(sorted(os.listdir(self.path("real"))), ["prog"])


if __name__ == "__main__":
    ss.main("veskc", "vesk")
