#!/usr/bin/env python3
"""veylad's command line: help, unknown options, the answers without a
daemon, option order, and the client side of a running daemon."""

import os
import signal
import socket
import threading

from veylad_support import main, tree, wait_for

USAGE_FIRST = "Usage: {} [OPTION]\n"


def usage_of(t):
    return (USAGE_FIRST.format(t.veylad) +
            "Veyla background calendar alarm daemon with dunstify & audio alerts.\n\n"
            "Options:\n"
            "  -f, --foreground             Run in foreground (default)\n"
            "  -d, --daemonize              Fork and run in background\n"
            "      --status                 Query running daemon status\n"
            "      --reload                 Reload config and calendar in running daemon\n"
            "      --snooze [MINUTES]       Snooze active alarm\n"
            "      --dismiss                Dismiss active alarm\n"
            "      --test                   Trigger a test alarm on running daemon\n"
            "      --stop                   Stop running daemon\n"
            "      --write-default-sound P  Synthesize default alarm WAV to path P\n"
            "  -h, --help                   Show this help message\n")


def test_help_and_unknown_options():
    with tree() as t:
        usage = usage_of(t)
        for args in (["-h"], ["--help"], ["--help", "--bogus"], ["--status", "-h"]):
            r = t.cli(*args)
            assert (r.returncode, r.stdout, r.stderr) == (0, usage, ""), (args, r)
        for args, bad in ((["--bogus"], "--bogus"), (["--bogus", "--help"], "--bogus"), (["word"], "word"),
                          (["-"], "-"), (["--"], "--"), (["-fd"], "-fd"), (["--snooze=5"], "--snooze=5"),
                          (["--write-default-sound"], "--write-default-sound")):
            r = t.cli(*args)
            assert (r.returncode, r.stdout, r.stderr) == (1, usage, f"Unknown option: {bad}\n"), (args, r)


def test_answers_without_a_daemon():
    with tree() as t:
        r = t.cli("--status")
        assert (r.returncode, r.stdout, r.stderr) == (1, "veylad: stopped\n", ""), r
        for opt in (["--reload"], ["--snooze"], ["--snooze", "5"], ["--dismiss"], ["--test"]):
            r = t.cli(*opt)
            assert (r.returncode, r.stdout, r.stderr) == (1, "", "veylad is not running\n"), (opt, r)
        r = t.cli("--stop")
        assert (r.returncode, r.stdout, r.stderr) == (0, "veylad is not running\n", ""), r


def test_socket_path_too_long():
    with tree() as t:
        deep = os.path.join(t.root, "r" * (108 - len(str(t.root))))
        t.env["VEYLA_RUNTIME_DIR"] = deep
        r = t.cli("--status")
        assert r.returncode == 1 and r.stdout == "veylad: stopped\n", r
        r = t.cli("-f")
        sock = os.path.join(deep, "veylad.sock")
        assert (r.returncode, r.stdout, r.stderr) == (1, "", f"veylad: cannot bind socket {sock}: File name too long\n"), r
        assert not os.path.exists(os.path.join(deep, "veylad.sock"))


class FakeDaemon:
    """A listener on the socket path that records requests and answers with
    a canned reply (or nothing)."""

    def __init__(self, path, reply):
        self.requests = []
        self.reply = reply
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(16)
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            with conn:
                data = b""
                conn.settimeout(5)
                try:
                    while not data.endswith(b"\n"):
                        chunk = conn.recv(1024)
                        if not chunk:
                            break
                        data += chunk
                except OSError:
                    pass
                self.requests.append(data.decode())
                if self.reply is not None:
                    conn.sendall(self.reply.encode())

    def close(self):
        self.server.close()


def test_client_requests_and_printing():
    with tree() as t:
        fake = FakeDaemon(t.sock(), "ERR UNKNOWN_CMD\n")
        try:
            cases = ((["--reload"], "RELOAD\n"), (["--snooze"], "SNOOZE\n"), (["--snooze", "15"], "SNOOZE 15\n"),
                     (["--snooze", "soon"], "SNOOZE soon\n"), (["--dismiss"], "DISMISS\n"),
                     (["--test"], "TEST_ALARM\n"), (["--snooze", "--dismiss"], "DISMISS\n"))
            for args, sent in cases:
                before = len(fake.requests)
                r = t.cli(*args)
                assert (r.returncode, r.stdout, r.stderr) == (0, "ERR UNKNOWN_CMD\n", ""), (args, r)
                wait_for(lambda: len(fake.requests) > before, what="request")
                assert fake.requests[-1] == sent, (args, fake.requests[-1])
            # --snooze followed by --status queries the status.
            r = t.cli("--snooze", "--status")
            assert fake.requests[-1] == "STATUS\n", fake.requests
        finally:
            fake.close()


def test_status_printing():
    with tree() as t:
        reply = ("pid=4242\r\nringing=1\r\nringing_uid=u\r\nringing_summary=Stand-up\r\nringing_time=All Day\r\n"
                 "default_reminder_min=15\r\narmed_count=3\r\nsnoozed_count=1\r\nnext_fire_epoch=1767261600\r\n"
                 "next_summary=Lunch\r\njunk line\r\nunknown=1\r\n")
        fake = FakeDaemon(t.sock(), reply)
        try:
            r = t.cli("--status")
            assert r.returncode == 0, r
            assert r.stdout == ("veylad: running (pid 4242)\n"
                                "  default_reminder_min: 15\n"
                                "  armed_reminders: 3 (snoozed: 1)\n"
                                "  ringing: yes (All Day Stand-up)\n"
                                "  next_alarm: 2026-01-01 10:00 (Lunch)\n"), r.stdout
            fake.reply = "pid=7\nringing=0\nnext_fire_epoch=-1\n"
            r = t.cli("--status")
            assert r.stdout == ("veylad: running (pid 7)\n  default_reminder_min: 10\n"
                                "  armed_reminders: 0 (snoozed: 0)\n  ringing: no\n"), r.stdout
            # A reply without the daemon's pid is no sign of a running daemon.
            for reply in ("ringing=0\nnext_fire_epoch=-1\n", None):
                fake.reply = reply
                r = t.cli("--status")
                assert (r.returncode, r.stdout) == (1, "veylad: not responding\n"), (reply, r)
            # Neither does a request that closes without an answer count as done.
            fake.reply = None
            r = t.cli("--reload")
            assert (r.returncode, r.stdout, r.stderr) == (1, "", "veylad: not responding\n"), r
        finally:
            fake.close()


CONTROL_COMMANDS = (["--reload"], ["--dismiss"], ["--test"], ["--snooze", "5"])


def test_a_daemon_that_does_not_answer():
    """A stopped daemon still holds its socket: the kernel queues the
    connections until its backlog is full. No command may take it for
    running or for stopped, nor report its request as done."""
    with tree() as t:
        p = t.start_daemon()
        os.kill(p.pid, signal.SIGSTOP)
        try:
            r = t.cli("--status")
            assert (r.returncode, r.stdout, r.stderr) == (1, "veylad: not responding\n", ""), r
            for args in CONTROL_COMMANDS:
                r = t.cli(*args)
                assert (r.returncode, r.stdout, r.stderr) == (1, "", "veylad: not responding\n"), (args, r)
            r = t.cli("--stop")
            assert (r.returncode, r.stdout, r.stderr) == (1, "", "Failed to stop veylad\n"), r
            # By now its backlog is full and connections time out.
            r = t.cli("--status")
            assert (r.returncode, r.stdout) == (1, "veylad: not responding\n"), r
            r = t.cli("--reload")
            assert (r.returncode, r.stdout, r.stderr) == (1, "", "veylad: not responding\n"), r
        finally:
            os.kill(p.pid, signal.SIGCONT)
        assert t.stop(p) == 0


def test_a_request_given_up_on_is_not_carried_out():
    """A client that stopped waiting has told its user the request failed:
    the daemon drops it. A client still waiting, queued after it, is served."""
    with tree() as t:
        p = t.start_daemon()
        os.kill(p.pid, signal.SIGSTOP)
        try:
            for args in (["--test"], ["--snooze", "5"]):
                r = t.cli(*args)
                assert (r.returncode, r.stdout, r.stderr) == (1, "", "veylad: not responding\n"), (args, r)
            waiting = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            waiting.connect(t.sock())
            waiting.sendall(b"STATUS\n")
            waiting.shutdown(socket.SHUT_WR)
        finally:
            os.kill(p.pid, signal.SIGCONT)
        # Connections are served in the order they came, so the two given up
        # on have been handled by the time this one is answered.
        waiting.settimeout(60)
        reply = b""
        while chunk := waiting.recv(4096):
            reply += chunk
        waiting.close()
        status = dict(line.split("=", 1) for line in reply.decode().splitlines())
        assert (status["ringing"], status["ringing_uid"], status["snoozed_count"]) == ("0", "", "0"), status
        assert t.popups() == [], t.popups()
        assert t.stop(p) == 0


def test_order_of_mode_options():
    with tree() as t:
        # --status then --foreground runs the daemon; the reverse queries it.
        p = t.start_daemon("--status", "--foreground")
        r = t.cli("--foreground", "--status")
        assert r.returncode == 0 and r.stdout.startswith(f"veylad: running (pid {p.pid})\n"), r
        r = t.cli("--stop")
        assert (r.returncode, r.stdout, r.stderr) == (0, "veylad stopped\n", ""), r
        assert p.wait(timeout=30) == 0


if __name__ == "__main__":
    main(globals())
