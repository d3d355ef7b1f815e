#!/usr/bin/env python3
"""The vesk program under careless and hostile use: descriptor watches whose
handle goes away, closed watched handles, shell pipelines, output to a reader
that has gone, small native stacks and callbacks C keeps past the VM.

    hostile_use_test.py VESK"""

import os
import signal
import socket
import subprocess
import sys
import tempfile

VESK = sys.argv[1]
failures = []


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run(code, timeout=60, shell_prefix=None, **kwargs):
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home)
        if shell_prefix:
            cmd = ["sh", "-c", shell_prefix + ' exec "$0" -e "$1"', VESK, code]
        else:
            cmd = [VESK, "-e", code]
        try:
            return subprocess.run(cmd, capture_output=True, env=env, cwd=home, timeout=timeout, **kwargs)
        except subprocess.TimeoutExpired:
            return None


def check(name, proc, stdout=None, status=0, stderr=b""):
    if proc is None:
        failures.append(f"{name}: did not end")
        return
    problems = []
    if stdout is not None and proc.stdout != stdout:
        problems.append(f"stdout {proc.stdout!r}, expected {stdout!r}")
    if stderr is not None and proc.stderr != stderr:
        problems.append(f"stderr {proc.stderr!r}, expected {stderr!r}")
    if proc.returncode != status:
        problems.append(f"status {proc.returncode}, expected {status}")
    if problems:
        failures.append(f"{name}: " + "; ".join(problems))


def watch_keeps_its_handle():
    # The listener is on the stack only until evfd takes it.
    check("watch of a popped handle", run('"0.0.0.0" 0 nbind "r" [ ] evfd drop "ok" .'), b"ok\n")
    port = free_port()
    code = (f'"127.0.0.1" {port} nbind "r" [ drop drop "fired" . evstop ] evfd drop '
            f'"127.0.0.1" {port} nopen var c evrun "done" .')
    check("watch of a popped listener fires for its client", run(code, timeout=30), b"fired\ndone\n")


def closed_handle_leaves_no_watch():
    p1, p2 = free_port(), free_port()
    code = (f'"127.0.0.1" {p1} nbind var s1 s1 "r" [ drop drop "stale" . ] evfd drop '
            f's1 fdnum var n1 s1 close evcnt . '
            f'"127.0.0.1" {p2} nbind var s2 s2 fdnum n1 = . '
            f's2 "r" [ drop drop "accepted" . evstop ] evfd var w '
            f'"127.0.0.1" {p2} nopen var c evrun w evdel . evcnt .')
    check("a listener on a reused number is watched", run(code, timeout=30), b"0\n1\naccepted\n1\n0\n")
    # A watch by number stays on a descriptor closed behind the loop's back
    # (its handle dropped); a new watch on the number's next file still works.
    code = (f'"127.0.0.1" {p1} nbind dup fdnum "r" [ drop drop ] evfd var w1 fdnum var n1 '
            f'"127.0.0.1" {p2} nbind var s2 s2 fdnum n1 = . '
            f's2 "r" [ drop drop "accepted" . evstop ] evfd drop '
            f'"127.0.0.1" {p2} nopen var c evrun')
    check("a number watched again after its descriptor closed", run(code, timeout=30), b"1\naccepted\n")


def shell_children_get_default_sigpipe():
    check("hseval pipeline ends", run('"while true; do echo x; done | head -1" hseval .', timeout=30), b"x\n0\n")
    check("hseval yes | head", run('"yes | head -1" hseval .', timeout=30), b"y\n0\n")
    check("hscap yes | head", run('"yes | head -2" hscap . .', timeout=30), b"0\ny\ny\n\n")


def reader_gone_run(name, code):
    """Runs code with its output read up to one byte, then the reader gone;
    the status and standard error, or None when it does not end."""
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen([VESK, "-e", code], stdout=subprocess.PIPE, stderr=err)
        proc.stdout.read(1)
        proc.stdout.close()
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            failures.append(f"{name} to a closed pipe: did not end")
            return None
        err.seek(0)
        return proc.returncode, err.read()


def reader_gone():
    # Unchecked printing ends quietly, as the default SIGPIPE would.
    for name, code in (("print", '1 while [ "y" . 1 ]'), ("emit", '1 while [ 121 emit 1 ]'),
                       ("print stack", '1 while [ .s 1 ]')):
        result = reader_gone_run(name, code)
        if result and result != (-signal.SIGPIPE, b""):
            failures.append(f"{name} to a closed pipe: {result}")
    # Writes through a handle report the failure.
    for name, code in (("puts", '1 while [ "y\\n" puts 1 ]'),
                       ("write", '1 "w" fopen var o 1 while [ o "y" write drop 1 ]')):
        result = reader_gone_run(name, code)
        if result and (result[0] != 1 or not result[1].startswith(b"Error: short write on output stream\n")):
            failures.append(f"{name} to a closed pipe: {result}")


def small_stacks():
    for kib in (1024, 512):
        check(f"depth guard on a {kib} KiB stack",
              run(':: r [ [ r ] [ ] try 1 ] r "ok" .', timeout=300, shell_prefix=f"ulimit -s {kib};"),
              stdout=None)
        proc = run(':: r [ [ r ] [ ] try 1 ] r depth 0 > if [ "ok" ] [ "no" ] .', timeout=300,
                   shell_prefix=f"ulimit -s {kib};")
        check(f"depth guard on a {kib} KiB stack, result", proc, b"ok\n")


def callback_after_the_vm():
    code = ('"" dlopen "on_exit" dlsym var onexit '
            '[ drop drop "called" . ] "ip:v" dlcb var cb '
            'cb 0 onexit "pp:i" dlcall . "end" .')
    check("callback called by an exit handler", run(code), b"0\nend\n")


def main():
    watch_keeps_its_handle()
    closed_handle_leaves_no_watch()
    shell_children_get_default_sigpipe()
    reader_gone()
    small_stacks()
    callback_after_the_vm()
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
