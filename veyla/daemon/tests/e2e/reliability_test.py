#!/usr/bin/env python3
"""Load, fault and security checks of the real daemon. Prints the figures
it measures (FIGURE lines)."""

import os
import random
import signal
import socket
import stat
import threading
import time

from veylad_support import main, tree, tz_for, vevent, wait_for

NOBODY = 65534


def open_fds(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def client(t, kind, rng, results):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.connect(t.sock())  # blocking: waits while the backlog is full
        s.settimeout(120)
        if kind == "ping":
            s.sendall(b"PING\n")
        elif kind == "status":
            s.sendall(b"status\n")
        elif kind == "garbage":
            s.sendall(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200))))
        elif kind == "long":
            s.sendall(b"PING" + b"x" * rng.randrange(508, 2000) + b"\n")
        elif kind == "halfclosed":
            pass
        if kind != "silent":
            s.shutdown(socket.SHUT_WR)
        reply = b""
        while True:
            chunk = s.recv(4096)
            if not chunk:
                break
            reply += chunk
        results.append((kind, reply))
    except OSError as e:
        results.append((kind, e))
    finally:
        s.close()


def test_load_bursts():
    with tree() as t:
        fire = int(time.time()) + 8
        tz, start = tz_for(fire)
        t.calendar(vevent("during", "Due during the burst", start, lead=0))
        p = t.start_daemon(tz=tz)
        before = open_fds(p.pid)
        rng = random.Random(17)
        kinds = ["ping"] * 40 + ["status"] * 25 + ["garbage"] * 15 + ["long"] * 10 + ["halfclosed"] * 8 + \
            ["silent"] * 2
        results = []
        t0 = time.monotonic()
        for burst in range(20):
            threads = [threading.Thread(target=client, args=(t, rng.choice(kinds), random.Random(burst * 100 + i),
                                                             results)) for i in range(100)]
            for th in threads:
                th.start()
            for th in threads:
                th.join()
        took = time.monotonic() - t0
        assert len(results) == 2000
        by_kind = {}
        for kind, reply in results:
            by_kind.setdefault(kind, []).append(reply)
        for reply in by_kind.get("ping", []):
            assert reply == b"PONG\n", reply
        for reply in by_kind.get("status", []):
            assert isinstance(reply, bytes) and reply.startswith(b"pid=") and reply.count(b"\n") == 10, reply
        for kind in ("garbage", "halfclosed", "silent"):
            for reply in by_kind.get(kind, []):
                assert reply == b"ERR UNKNOWN_CMD\n", (kind, reply)
        long_ok = sum(1 for r in by_kind.get("long", []) if r == b"ERR UNKNOWN_CMD\n")
        long_reset = sum(1 for r in by_kind.get("long", []) if isinstance(r, ConnectionResetError))
        assert long_ok + long_reset == len(by_kind.get("long", [])), by_kind.get("long")
        wait_for(lambda: t.status()["ringing_uid"] == "during", 60, what="the alarm due during the burst")
        assert any(r[-1].startswith("Due during the burst") for r in t.popups())
        t.request("DISMISS")
        wait_for(lambda: open_fds(p.pid) == before, 20, what="descriptor count back to its start")
        print(f"FIGURE load: 2000 clients in 20 bursts of 100 in {took:.1f} s; "
              f"descriptors {before} before, {open_fds(p.pid)} after; oversized lines answered {long_ok}, "
              f"reset {long_reset}; alarm during the burst rang")
        assert t.stop(p) == 0


def test_silent_flood_leaves_room_for_alarms_and_signals():
    """Clients that connect and send nothing, without pause, each hold the
    loop for the 200 ms receive time-out; between them an alarm still rings
    and SIGTERM still stops the daemon."""
    with tree() as t:
        fire = int(time.time()) + 5
        tz, start = tz_for(fire)
        t.calendar(vevent("flooded", "Due during the flood", start, lead=0))
        p = t.start_daemon(tz=tz)
        stop = threading.Event()

        def silent():
            while not stop.is_set():
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                try:
                    s.settimeout(5)
                    s.connect(t.sock())
                    s.recv(100)
                except OSError:
                    pass
                finally:
                    s.close()

        threads = [threading.Thread(target=silent) for _ in range(20)]
        for th in threads:
            th.start()
        try:
            wait_for(lambda: any(r[-1].startswith("Due during the flood") for r in t.popups()), 30,
                     what="the alarm due during the flood")
            t0 = time.monotonic()
            p.send_signal(signal.SIGTERM)
            assert p.wait(timeout=30) == 0
            took = time.monotonic() - t0
        finally:
            stop.set()
            for th in threads:
                th.join()
        print(f"FIGURE silent flood: 20 clients; the alarm rang; SIGTERM ended the daemon in {took:.2f} s")
        assert took < 3, took


def state_ok(text, fired_lines):
    lines = text.split("\n")
    return (text.startswith("# Veyla alarm daemon state\n") and text.endswith("\n")
            and sum(1 for l in lines if l.startswith("FIRED\t")) >= fired_lines
            and all(l == "" or l.startswith(("#", "FIRED\t", "SNOOZE\t")) for l in lines))


def test_sigkill_mid_save_never_tears_the_state_file():
    with tree() as t:
        now = int(time.time())
        entries = 20000
        path = os.path.join(t.runtime, "fired_state.tsv")
        with open(path, "w") as f:
            f.write("# Veyla alarm daemon state\n")
            for i in range(entries):
                f.write(f"FIRED\tev-{i:06d}@{now}#{now - 60}\t{now - 60}\n")
        kills = 0
        for round_ in range(12):
            p = t.start_daemon()
            stop = threading.Event()

            def hammer():
                while not stop.is_set():
                    try:
                        t.request("TEST_ALARM", timeout=5)
                    except OSError:
                        return

            th = threading.Thread(target=hammer)
            th.start()
            time.sleep(0.2 + random.random() * 0.5)
            p.kill()
            p.wait()
            stop.set()
            th.join()
            kills += 1
            wait_for(lambda: not t.own_processes(), 5, what=f"no child left after kill {round_}")
            with open(path) as f:
                text = f.read()
            assert state_ok(text, entries), f"torn state file after kill {round_}"
        leftovers = [n for n in os.listdir(t.runtime) if n.startswith("fired_state.tsv.tmp.")]
        print(f"FIGURE kill mid-save: {kills} SIGKILLs while saving a {os.path.getsize(path)}-byte state file; "
              f"the file was whole every time; {len(leftovers)} temporary files left beside it")
        q = t.start_daemon()  # takes over the stale pid file and socket
        assert t.status()["pid"] == str(q.pid)
        assert t.stop(q) == 0


def test_damaged_calendars_are_read_without_a_crash():
    with tree() as t:
        p = t.start_daemon()
        rng = random.Random(5)
        full = "BEGIN:VCALENDAR\r\n" + "".join(
            vevent(f"e{i}", f"Event {i}", time.gmtime(time.time() + 3600 * (i + 1)), lead=5) for i in range(50))
        samples = [full[: len(full) // 2], full[: len(full) // 3] + "\x00\xff garbage",
                   bytes(rng.randrange(256) for _ in range(20000)), b"\x00" * 5000,
                   "BEGIN:VEVENT\r\nDTSTART:99999999T999999\r\nRRULE:FREQ=WEEKLY;COUNT=-5;INTERVAL=0\r\nEND:VEVENT\r\n",
                   "BEGIN:VEVENT\r\nDTSTART:20260101T0900\r\nRRULE:FREQ=WEEKLY;COUNT=2147483647;BYDAY=MO\r\n"
                   "BEGIN:VALARM\r\nTRIGGER:-P9999W\r\nEND:VALARM\r\nEND:VEVENT\r\n"]
        for sample in samples:
            data = sample if isinstance(sample, bytes) else sample.encode("utf-8", "surrogateescape")
            t.replace(os.path.join(t.data, "calendar.ics"), data)
            assert t.request("RELOAD", timeout=60) == b"OK RELOADED\n"
            assert t.ping()
            st = t.status()
            assert int(st["armed_count"]) >= 0, st
        assert p.poll() is None
        assert t.stop(p) == 0


def test_other_users_are_refused():
    # The daemon runs as nobody; root connects past the file mode and is
    # closed without a reply, because its uid is not the daemon's.
    with tree(owner=NOBODY) as t:
        p = t.start_daemon(user=NOBODY, wait=False)
        wait_for(lambda: os.path.exists(t.sock()), 60, what="the socket of nobody's daemon")
        assert stat.S_IMODE(os.stat(t.sock()).st_mode) == 0o600
        assert os.stat(t.sock()).st_uid == NOBODY
        time.sleep(0.2)
        assert t.request(b"", timeout=10) == b"", "closed without a reply"
        try:
            assert t.request("PING", timeout=10) == b"", "closed without a reply"
        except ConnectionError:
            pass  # closed before or after the request arrived, unread
        r = t.cli("--status")
        assert (r.returncode, r.stdout) == (1, "veylad: stopped\n"), r
        r = t.cli("--reload", user=NOBODY)
        assert (r.returncode, r.stdout) == (0, "OK RELOADED\n"), r
        assert t.stop(p) == 0
    # A root daemon's socket is private: nobody cannot even connect.
    with tree() as t:
        p = t.start_daemon()
        assert stat.S_IMODE(os.stat(t.sock()).st_mode) == 0o600
        r = t.cli("--status", user=NOBODY)
        assert (r.returncode, r.stdout) == (1, "veylad: stopped\n"), r
        assert t.ping()
        assert t.stop(p) == 0


if __name__ == "__main__":
    main(globals())
