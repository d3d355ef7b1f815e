#!/usr/bin/env python3
"""The running daemon: start-up, the second daemon, the line protocol,
signals, reloads through file watches, and clean-up."""

import fcntl
import os
import pathlib
import re
import resource
import shutil
import signal
import socket
import stat
import subprocess
import time

from veylad_support import files_below, fill_up, main, memory_kib, tree, vcalendar, vevent, wait_for

STATUS_KEYS = ["pid", "ringing", "ringing_uid", "ringing_summary", "ringing_time", "default_reminder_min",
               "armed_count", "snoozed_count", "next_fire_epoch", "next_summary"]


def future_event(uid, summary, hours=2, lead=10):
    return vevent(uid, summary, time.gmtime(time.time() + hours * 3600), lead=lead)


def test_second_daemon_is_refused():
    """A second start says why it ends, on the terminal in both modes (with
    -d through the starter), and leaves the running daemon's pid file
    unwritten and its socket answering."""
    with tree() as t:
        p = t.start_daemon()
        pid_file = pathlib.Path(t.runtime, "veylad.pid")
        pid_text = pid_file.read_text()
        assert pid_text == f"{p.pid}\n", pid_text
        before = os.stat(pid_file)
        for mode, status in (("-f", 2), ("-d", 1)):
            r = t.cli(mode)
            assert (r.returncode, r.stdout, r.stderr) == (status, "", f"veylad: already running (pid {p.pid})\n"), r
            after = os.stat(pid_file)
            assert pid_file.read_text() == pid_text, mode
            assert (after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns), mode
            assert t.ping() and t.status()["pid"] == str(p.pid), mode
        assert t.stop(p) == 0


def test_a_lock_whose_file_names_no_pid_is_told_without_one():
    """The lock's holder has not written its pid yet, or the file holds
    something else: the start is refused all the same, naming no pid."""
    for text in ("", "12ab\n", "99999999999999999999\n"):
        for mode, status in (("-f", 2), ("-d", 1)):
            with tree() as t:
                pid_file = t.write("runtime/veylad.pid", text)
                with open(pid_file) as held:
                    fcntl.flock(held, fcntl.LOCK_EX)
                    r = t.cli(mode)
                assert (r.returncode, r.stdout, r.stderr) == (status, "", "veylad: already running\n"), (text, r)
                assert pid_file.read_text() == text, (text, mode)
                assert not os.path.exists(t.sock()), (text, mode)


def test_daemonize_reports_readiness():
    with tree() as t:
        r = t.cli("--daemonize")
        assert (r.returncode, r.stdout, r.stderr) == (0, "", ""), r
        assert t.ping(), "the daemon answers once -d has returned"
        pid = int(t.status()["pid"])
        assert os.getsid(pid) != os.getsid(0), "the daemon runs in its own session"
        r = t.cli("--stop")
        assert (r.returncode, r.stdout) == (0, "veylad stopped\n"), r
        wait_for(lambda: not os.path.exists(f"/proc/{pid}") or open(f"/proc/{pid}/stat").read().split()[2] == "Z")
        assert not os.path.exists(t.sock()) and not os.path.exists(os.path.join(t.runtime, "veylad.pid"))


def test_ping_variants_and_unknown_requests():
    with tree() as t:
        t.start_daemon()
        cases = [(b"ping", b"PONG\n"), (b" ping\n", b"PONG\n"), (b"\tPiNg \r\n", b"PONG\n"),
                 (b"PINGS\n", b"ERR UNKNOWN_CMD\n"), (b"PING\nSTATUS\n", b"ERR UNKNOWN_CMD\n"),
                 (b"", b"ERR UNKNOWN_CMD\n"), (b"\n", b"ERR UNKNOWN_CMD\n"), (b"\x00\xff", b"ERR UNKNOWN_CMD\n"),
                 (b"snooze", b"OK SNOOZED\n"), (b"SNOOZE 15", b"OK SNOOZED\n"), (b"snooze 0", b"OK SNOOZED\n"),
                 (b"SNOOZE -5", b"OK SNOOZED\n"), (b"SNOOZE abc", b"OK SNOOZED\n"), (b"SNOOZE  5", b"OK SNOOZED\n"),
                 (b"SNOOZE ", b"OK SNOOZED\n"), (b"SNOOZEX", b"ERR UNKNOWN_CMD\n"),
                 (b"dismiss", b"OK DISMISSED\n"), (b"reload", b"OK RELOADED\n")]
        for sent, want in cases:
            got = t.request(sent)
            assert got == want, (sent, got)
        # A line longer than one receive: answered as unknown, or, when the
        # daemon closes with the rest unread, reset by the kernel.
        try:
            got = t.request(b"PING" + b" " * 600 + b"\n")
            assert got == b"ERR UNKNOWN_CMD\n", got
        except ConnectionResetError:
            pass
        assert t.ping()
        # A client that sends nothing gets its answer after the 200 ms time-out.
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.connect(t.sock())
        s.settimeout(10)
        t0 = time.monotonic()
        assert s.recv(100) == b"ERR UNKNOWN_CMD\n"
        assert time.monotonic() - t0 >= 0.15
        s.close()
        st = t.status()
        assert st["ringing"] == "0" and st["snoozed_count"] == "0", st


def test_status_lines():
    with tree() as t:
        t.write_config(default_reminder_min=25)
        t.start_daemon()
        reply = t.request("status").decode()
        lines = reply.split("\n")
        assert reply.endswith("\n") and [l.split("=", 1)[0] for l in lines[:-1]] == STATUS_KEYS, reply
        assert reply.endswith("next_fire_epoch=-1\nnext_summary=\n"), reply
        st = t.status()
        assert st["default_reminder_min"] == "25" and st["armed_count"] == "0" and st["ringing_uid"] == "", st
        now = time.time()
        t.calendar(future_event("b", "Beta\tcall", hours=3), future_event("a", "Alpha", hours=2),
                   vevent("none", "No alarm", time.gmtime(now + 3600), lead=None))
        t.request("RELOAD")
        st = t.status()
        assert st["armed_count"] == "2" and st["next_summary"] == "Alpha", st
        assert int(st["next_fire_epoch"]) > now, st


def test_sighup_reloads_and_watches_follow_renames_only_of_our_files():
    with tree() as t:
        p = t.start_daemon()
        assert t.status()["armed_count"] == "0"
        # Written through a temporary name and renamed, as the organizer does.
        t.calendar(future_event("a", "First"))
        wait_for(lambda: t.status()["armed_count"] == "1", what="reload after the rename")
        # Changes to other files do not reload: with the calendar moved away
        # (not a watched change) a reload would find no events.
        os.rename(os.path.join(t.data, "calendar.ics"), os.path.join(t.data, "keep.ics"))
        with open(os.path.join(t.data, "other.txt"), "w") as f:
            f.write("x")
        time.sleep(0.5)
        assert t.status()["armed_count"] == "1", "only config.ini and calendar.ics reload"
        os.rename(os.path.join(t.data, "keep.ics"), os.path.join(t.data, "calendar.ics"))
        wait_for(lambda: t.status()["armed_count"] == "1")
        # SIGHUP reloads the settings.
        t.write_config(default_reminder_min=33)
        wait_for(lambda: t.status()["default_reminder_min"] == "33", what="config reload through the watch")
        with open(os.path.join(t.config, "config.ini"), "w") as f:  # an in-place write is seen too
            f.write("default_reminder_min = 44\n")
        wait_for(lambda: t.status()["default_reminder_min"] == "44")
        os.kill(p.pid, signal.SIGHUP)
        assert t.ping()
        assert t.stop(p) == 0


def test_sighup_reload_without_watches():
    with tree() as t:
        # The calendar is a link to a file the watches do not see: only
        # SIGHUP picks up a change there.
        elsewhere = t.path("elsewhere")
        os.makedirs(elsewhere)
        t.replace(os.path.join(elsewhere, "cal.ics"), "")
        os.symlink(os.path.join(elsewhere, "cal.ics"), os.path.join(t.data, "calendar.ics"))
        p = t.start_daemon()
        t.replace(os.path.join(elsewhere, "cal.ics"), vcalendar(future_event("a", "First")))
        time.sleep(0.3)
        assert t.status()["armed_count"] == "0"
        os.kill(p.pid, signal.SIGHUP)
        wait_for(lambda: t.status()["armed_count"] == "1", what="SIGHUP reload")
        assert t.stop(p) == 0


def test_replaced_directories_are_watched_again():
    """Moving a watched directory away, or deleting it, and putting a new
    one in its place keeps the reloads coming, whether the new directory
    appears at once or a while later."""
    for which, how in (("data", "move"), ("data", "move late"), ("cfg", "move"), ("data", "delete")):
        with tree() as t:
            p = t.start_daemon()
            d = str(t.data if which == "data" else t.config)
            if how == "delete":
                shutil.rmtree(d)
            else:
                os.rename(d, d + ".old")
            if how == "move late":
                time.sleep(1.5)
            os.makedirs(d)
            if which == "data":
                t.calendar(future_event("a", "First"))
                wait_for(lambda: t.status()["armed_count"] == "1", 10, what=f"reload after {how} of {which}")
                t.calendar(future_event("a", "First"), future_event("b", "Second", hours=3))
                wait_for(lambda: t.status()["armed_count"] == "2", 10, what=f"second reload after {how}")
            else:
                t.write_config(default_reminder_min=33)
                wait_for(lambda: t.status()["default_reminder_min"] == "33", 10, what="config reload")
            assert t.stop(p) == 0


def test_files_that_are_not_regular_files():
    """A FIFO, a link to /dev/zero or a directory where the daemon reads a
    file is a file it cannot open: defaults, an empty calendar, an empty
    alarm memory; nothing hangs and nothing grows."""
    def plant(path, kind):
        if os.path.lexists(path):
            os.unlink(path)
        if kind == "fifo":
            os.mkfifo(path)
        elif kind == "zero":
            os.symlink("/dev/zero", path)
        else:
            os.mkdir(path)

    for name in ("config.ini", "calendar.ics", "fired_state.tsv"):
        for kind in ("fifo", "zero", "dir"):
            with tree() as t:
                where = {"config.ini": t.config, "calendar.ics": t.data, "fired_state.tsv": t.runtime}[name]
                plant(os.path.join(where, name), kind)
                r = t.cli("--help", timeout=2)
                assert r.returncode == 0, (name, kind, r)
                p = t.start_daemon()
                st = t.status()
                assert st["default_reminder_min"] == "10" and st["armed_count"] == "0", (name, kind, st)
                assert t.request("RELOAD", timeout=2) == b"OK RELOADED\n", (name, kind)
                if name == "calendar.ics":  # planted while the daemon runs, through a rename
                    if kind == "dir":
                        os.rmdir(os.path.join(t.data, name))
                    t.calendar(future_event("a", "First"))
                    wait_for(lambda: t.status()["armed_count"] == "1")
                    plant(os.path.join(t.data, "calendar.tmp"), kind)
                    if kind == "dir":
                        os.unlink(os.path.join(t.data, name))
                    os.rename(os.path.join(t.data, "calendar.tmp"), os.path.join(t.data, name))
                    wait_for(lambda: t.status()["armed_count"] == "0", 2, what=f"reload of a {kind}")
                t0 = time.monotonic()
                assert t.stop(p, timeout=2) == 0, (name, kind)
                assert time.monotonic() - t0 < 2, (name, kind)


def test_huge_calendar_renamed_in():
    """A calendar far past the read bound is a file that cannot be opened:
    the daemon refuses it without reading it, keeps answering, and arms
    the next good calendar."""
    with tree() as t:
        p = t.start_daemon()
        t.calendar(future_event("a", "First"))
        wait_for(lambda: t.status()["armed_count"] == "1")
        before = memory_kib(p.pid, "VmHWM")
        huge = os.path.join(t.data, "calendar.ics.new")
        with open(huge, "wb") as f:
            f.truncate(512 << 20)
        os.rename(huge, os.path.join(t.data, "calendar.ics"))
        wait_for(lambda: t.status()["armed_count"] == "0", 5, what="reload of the huge calendar")
        assert t.ping()
        grown = memory_kib(p.pid, "VmHWM") - before
        assert grown < 64 << 10, f"peak memory grew by {grown} KiB"
        t.calendar(future_event("a", "First"))
        wait_for(lambda: t.status()["armed_count"] == "1", 5, what="reload of a good calendar")
        assert t.stop(p) == 0


def test_one_watch_when_data_is_config():
    for same in (True, False):
        with tree() as t:
            if same:
                t.env["VEYLA_DATA_DIR"] = str(t.config)
            p = t.start_daemon()
            watches = 0
            for fd in os.listdir(f"/proc/{p.pid}/fd"):
                try:
                    if os.readlink(f"/proc/{p.pid}/fd/{fd}") == "anon_inode:inotify":
                        info = open(f"/proc/{p.pid}/fdinfo/{fd}").read()
                        watches = info.count("inotify wd:")
                except OSError:
                    pass
            assert watches == (1 if same else 2), (same, watches)
            assert t.stop(p) == 0


def test_sigterm_and_quit_clean_up():
    for how in ("TERM", "INT", "QUIT"):
        with tree() as t:
            p = t.start_daemon()
            assert stat.S_IMODE(os.stat(t.sock()).st_mode) == 0o600
            if how == "QUIT":
                assert t.request("quit") == b"OK BYE\n"
            else:
                p.send_signal(getattr(signal, "SIG" + how))
            assert p.wait(timeout=30) == 0, how
            assert not os.path.exists(t.sock()), how
            assert not os.path.exists(os.path.join(t.runtime, "veylad.pid")), how
            assert open(os.path.join(t.runtime, "fired_state.tsv")).read().startswith("# Veyla alarm daemon state\n")


def test_stale_pid_and_socket_are_taken_over():
    with tree() as t:
        p = t.start_daemon()
        p.kill()
        p.wait()
        assert os.path.exists(t.sock()) and os.path.exists(os.path.join(t.runtime, "veylad.pid"))
        q = t.start_daemon()
        assert open(os.path.join(t.runtime, "veylad.pid")).read() == f"{q.pid}\n"
        assert t.status()["pid"] == str(q.pid)
        assert t.stop(q) == 0


def test_failed_start_up_leaves_nothing_behind():
    """Too few descriptors make a late start-up step fail (after the pid
    file and the socket exist): neither may be left behind, and the step
    that failed is named, in the foreground and through --daemonize."""
    failures = 0
    said = set()
    for mode in ("-f", "-d"):
        for limit in range(4, 14):
            with tree() as t:
                def lower():
                    resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
                p = t.start_daemon(mode, wait=False, preexec_fn=lower)
                try:
                    wait_for(lambda: p.poll() is not None or t.ping(), 5, what="start or failure")
                except AssertionError:
                    pass
                if p.poll() is None or p.returncode == 0:  # started: enough descriptors
                    continue
                failures += 1
                err = p.stderr.read().decode()
                assert p.returncode == 1, (mode, limit, p.returncode, err)
                assert re.fullmatch(r"veylad: cannot [^\n]*: Too many open files\n", err), (mode, limit, err)
                said.add(err.split(":")[1].strip())
                time.sleep(0.2)
                left = sorted(set(os.listdir(t.runtime)) & {"veylad.sock", "veylad.pid"})
                assert not left, (mode, limit, left)
    assert failures > 0
    print(f"FIGURE start-up failures named: {sorted(said)}")
    assert {"cannot create the signal pipe", "cannot create socket", "cannot create timer"} <= said, said


def test_start_failures_name_the_step_the_path_and_the_reason():
    def under_a_file(t, var, sub):
        t.write("file", "x")
        t.env[var] = t.path("file", sub)
        return t.env[var]

    def taken_path(t, name):
        t.write(os.path.join("runtime", name, "inside"), "x")
        return os.path.join(t.runtime, name)

    cases = (
        (lambda t: under_a_file(t, "VEYLA_RUNTIME_DIR", "run"), "cannot create directory {}: Not a directory"),
        (lambda t: under_a_file(t, "VEYLA_CONFIG_DIR", "cfg"), "cannot create directory {}: Not a directory"),
        (lambda t: under_a_file(t, "VEYLA_DATA_DIR", "data"), "cannot create directory {}: Not a directory"),
        (lambda t: taken_path(t, "veylad.pid"), "cannot open pid file {}: Is a directory"),
        (lambda t: taken_path(t, "veylad.sock"), "cannot bind socket {}: Address already in use"),
    )
    for make, message in cases:
        for mode in ("-f", "-d"):
            with tree() as t:
                expected = "veylad: " + message.format(make(t)) + "\n"
                r = t.cli(mode)
                assert (r.returncode, r.stdout, r.stderr) == (1, "", expected), (mode, r)
                assert not os.path.isfile(os.path.join(t.runtime, "veylad.pid")), mode


def test_a_pid_file_that_cannot_be_written_ends_the_start():
    old = {"fired_state.tsv": b"# Veyla alarm daemon state\n"}
    for mode in ("-f", "-d"):
        with tree() as t:
            command, after = t.on_full_disk(t.runtime, old, [t.veylad, mode])
            r = t.run(command, cwd=t.cwd)
            expected = f"veylad: cannot write pid file {t.runtime}/veylad.pid: No space left on device\n"
            assert (r.returncode, r.stdout, r.stderr) == (1, "", expected), (mode, r)
            assert files_below(after) == old, mode


def test_a_full_runtime_directory_is_told_once_per_failure():
    """The chime and the alarm memory that cannot be written are told with
    their path and reason, once until that file is written again; the alarm
    rings without its sound, the old state file stays whole."""
    with tree() as t:
        old = f"# Veyla alarm daemon state\nFIRED\tkept\t{int(time.time()) - 60}\n".encode()
        p, after = t.start_on_small_runtime({"fired_state.tsv": old})
        filler = os.path.join(t.runtime_view, "filler")
        fill_up(filler)
        r = t.cli("--test")
        assert (r.returncode, r.stdout) == (0, "OK TEST_ALARM\n"), r
        wait_for(t.popups, what="the popup of an alarm without its sound")
        for args, reply in ((["--snooze", "5"], "OK SNOOZED\n"), (["--test"], "OK TEST_ALARM\n")):
            r = t.cli(*args)
            assert (r.returncode, r.stdout) == (0, reply), (args, r)
        assert t.status()["snoozed_count"] == "1"
        assert open(os.path.join(t.runtime_view, "fired_state.tsv"), "rb").read() == old
        os.unlink(filler)
        r = t.cli("--snooze", "5")  # saved: room again
        assert (r.returncode, r.stdout) == (0, "OK SNOOZED\n"), r
        fill_up(filler)
        for args in (["--test"], ["--stop"]):
            r = t.cli(*args)
            assert r.returncode == 0, (args, r)
        assert p.wait(timeout=60) == 0
        assert t.runs("paplay") == []
        state = f"{t.runtime}/fired_state.tsv"
        sound = f"veylad: cannot write sound file {t.runtime}/veyla_default_alarm.wav: " \
                "Write error: No space left on device\n"
        memory = f"veylad: cannot write state file {state}: Write error: No space left on device\n"
        err = p.stderr.read().decode()
        assert err == sound + memory + memory, err
        saved = files_below(after)
        assert list(saved) == ["fired_state.tsv"], saved
        assert saved["fired_state.tsv"].startswith(old) and saved["fired_state.tsv"].count(b"\nSNOOZE\t") == 2, saved


def test_poll_failure_ends_the_daemon_cleanly():
    """poll fails for good once the descriptor limit is below the number it
    watches: the daemon says so and ends as on a stop, instead of spinning."""
    with tree() as t:
        p = t.start_daemon()
        resource.prlimit(p.pid, resource.RLIMIT_NOFILE, (3, 3))
        p.send_signal(signal.SIGHUP)  # wakes the loop
        try:
            assert p.wait(timeout=10) == 1
        except subprocess.TimeoutExpired:
            raise AssertionError("the daemon went on after poll failed")
        err = p.stderr.read().decode()
        assert err.startswith("veylad: poll failed: Invalid argument\n"), err
        assert not os.path.exists(t.sock())
        assert not os.path.exists(os.path.join(t.runtime, "veylad.pid"))


def test_relative_directories_and_no_chdir():
    with tree() as t:
        t.env.update(VEYLA_CONFIG_DIR="rel/cfg", VEYLA_DATA_DIR="rel/data", VEYLA_RUNTIME_DIR="rel/run")
        p = t.start_daemon(wait=False)
        sock = os.path.join(t.cwd, "rel/run/veylad.sock")
        wait_for(lambda: os.path.exists(sock), what="socket in the relative runtime directory")
        wait_for(lambda: t.request("PING", path=sock) == b"PONG\n")
        assert os.readlink(f"/proc/{p.pid}/cwd") == t.cwd
        r = t.cli("--status")
        assert r.returncode == 0 and f"(pid {p.pid})" in r.stdout, r
        assert t.stop(p) == 0


if __name__ == "__main__":
    main(globals())
