#!/usr/bin/env python3
"""The vesk program under careless and hostile use: descriptor watches whose
handle goes away, closed watched handles, shell pipelines, output to a reader
that has gone, small native stacks and callbacks C keeps past the VM.

    hostile_use_test.py --vesk PATH [Class]"""

import pathlib
import signal
import socket
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "testing"))
import suite_support as ss  # noqa: E402


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class HostileCase(ss.SuiteCase):
    def setUp(self):
        self.w = self.world()

    def run_code(self, code, timeout=60, shell_prefix=None):
        """The program run on code in the world's home; None when it does not end."""
        vesk = ss.ARGS.vesk
        if shell_prefix:
            cmd = ["sh", "-c", shell_prefix + ' exec "$0" -e "$1"', vesk, code]
        else:
            cmd = [vesk, "-e", code]
        try:
            return self.w.run(cmd, cwd=self.w.home, timeout=timeout, text=False)
        except subprocess.TimeoutExpired:
            return None

    def check(self, name, proc, stdout=None, status=0, stderr=b""):
        with self.subTest(name):
            self.assertIsNotNone(proc, "did not end")
            got, want = [proc.returncode], [status]
            if stdout is not None:
                got.append(proc.stdout)
                want.append(stdout)
            if stderr is not None:
                got.append(proc.stderr)
                want.append(stderr)
            self.assertEqual(got, want, "status, stdout, stderr")


class Watches(HostileCase):
    def test_watch_keeps_its_handle(self):
        # The listener is on the stack only until evfd takes it.
        self.check("watch of a popped handle", self.run_code('"0.0.0.0" 0 nbind "r" [ ] evfd drop "ok" .'), b"ok\n")
        port = free_port()
        code = (f'"127.0.0.1" {port} nbind "r" [ drop drop "fired" . evstop ] evfd drop '
                f'"127.0.0.1" {port} nopen var c evrun "done" .')
        self.check("watch of a popped listener fires for its client", self.run_code(code, timeout=30),
                   b"fired\ndone\n")

    def test_closed_handle_leaves_no_watch(self):
        p1, p2 = free_port(), free_port()
        code = (f'"127.0.0.1" {p1} nbind var s1 s1 "r" [ drop drop "stale" . ] evfd drop '
                f's1 fdnum var n1 s1 close evcnt . '
                f'"127.0.0.1" {p2} nbind var s2 s2 fdnum n1 = . '
                f's2 "r" [ drop drop "accepted" . evstop ] evfd var w '
                f'"127.0.0.1" {p2} nopen var c evrun w evdel . evcnt .')
        self.check("a listener on a reused number is watched", self.run_code(code, timeout=30),
                   b"0\n1\naccepted\n1\n0\n")
        # A watch by number stays on a descriptor closed behind the loop's back
        # (its handle dropped); a new watch on the number's next file still works.
        code = (f'"127.0.0.1" {p1} nbind dup fdnum "r" [ drop drop ] evfd var w1 fdnum var n1 '
                f'"127.0.0.1" {p2} nbind var s2 s2 fdnum n1 = . '
                f's2 "r" [ drop drop "accepted" . evstop ] evfd drop '
                f'"127.0.0.1" {p2} nopen var c evrun')
        self.check("a number watched again after its descriptor closed", self.run_code(code, timeout=30),
                   b"1\naccepted\n")


class Pipes(HostileCase):
    def test_shell_children_get_default_sigpipe(self):
        for name, code, out in (
            ("hseval pipeline ends", '"while true; do echo x; done | head -1" hseval .', b"x\n0\n"),
            ("hseval yes | head", '"yes | head -1" hseval .', b"y\n0\n"),
            ("hscap yes | head", '"yes | head -2" hscap . .', b"0\ny\ny\n\n"),
        ):
            self.check(name, self.run_code(code, timeout=30), out)

    def reader_gone_run(self, code):
        """Runs code with its output read up to one byte, then the reader gone;
        the status and standard error (None when it does not end)."""
        err_path = self.w.path("stderr")
        with open(err_path, "wb+") as err:
            proc = self.w.start([ss.ARGS.vesk, "-e", code], cwd=self.w.home,
                                stdout=subprocess.PIPE, stderr=err)
            proc.stdout.read(1)
            proc.stdout.close()
            try:
                proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
                return None
            err.seek(0)
            return proc.returncode, err.read()

    def test_reader_gone(self):
        # Printing ends quietly, as the default SIGPIPE would.
        for name, code in (("print", '1 while [ "y" . 1 ]'), ("emit", '1 while [ 121 emit 1 ]'),
                           ("print stack", '1 while [ .s 1 ]')):
            with self.subTest(name + " to a closed pipe"):
                self.assertEqual(self.reader_gone_run(code), (-signal.SIGPIPE, b""))
        # Writes through a handle report the failure.
        for name, code in (("puts", '1 while [ "y\\n" puts 1 ]'),
                           ("write", '1 "w" fopen var o 1 while [ o "y" write drop 1 ]')):
            with self.subTest(name + " to a closed pipe"):
                result = self.reader_gone_run(code)
                self.assertIsNotNone(result, "did not end")
                self.assertEqual(result[0], 1, result)
                self.assertTrue(result[1].startswith(b"Error: short write on output stream\n"), result)


class NativeLimits(HostileCase):
    def test_small_stacks(self):
        for kib in (1024, 512):
            self.check(f"depth guard on a {kib} KiB stack",
                       self.run_code(':: r [ [ r ] [ ] try 1 ] r "ok" .', timeout=300,
                                     shell_prefix=f"ulimit -s {kib};"),
                       stdout=None)
            proc = self.run_code(':: r [ [ r ] [ ] try 1 ] r depth 0 > if [ "ok" ] [ "no" ] .', timeout=300,
                                 shell_prefix=f"ulimit -s {kib};")
            self.check(f"depth guard on a {kib} KiB stack, result", proc, b"ok\n")

    def test_callback_after_the_vm(self):
        code = ('"" dlopen "on_exit" dlsym var onexit '
                '[ drop drop "called" . ] "ip:v" dlcb var cb '
                'cb 0 onexit "pp:i" dlcall . "end" .')
        self.check("callback called by an exit handler", self.run_code(code), b"0\nend\n")


if __name__ == "__main__":
    ss.main("vesk")
