#!/usr/bin/env python3
"""Alarms ringing in the real daemon. A POSIX TZ whose offset has seconds
puts the local minute boundary on a chosen second, so an alarm can fall due
a few seconds after start-up (or lie a chosen number of seconds in the
past). The popup tool, the player and the organizer are fakes that log
their argument vectors."""

import concurrent.futures
import os
import signal
import time

from veylad_support import local_of, main, memory_kib, tree, tz_for, vevent, wait_for

POPUP_HEAD = ["dunstify", "-a", "Veyla", "-u", "critical", "-i", "data/veyla.png"]


def popup_argv(timeout_s, title, body, snooze_min=10):
    return POPUP_HEAD + ["-t", str(timeout_s * 1000), "-h", "string:x-dunst-stack-tag:veyla-alarm", "-p",
                         "-A", "dismiss,Dismiss", "-A", f"snooze,Snooze {snooze_min}m", "-A", "open,Open Veyla",
                         "--", title, body]


def due_soon(t, uid, summary, seconds=3, lead=0, **kw):
    """A calendar with one alarm `seconds` from now; returns (tz, fire epoch)."""
    fire = int(time.time()) + seconds
    tz, _ = tz_for(fire)
    start = local_of(fire + 60 * lead, tz)
    t.calendar(vevent(uid, summary, start, lead=lead, **kw))
    return tz, fire


def daemon_tz(pid):
    try:
        return [v for v in open(f"/proc/{pid}/environ", "rb").read().split(b"\0") if v.startswith(b"TZ=")]
    except OSError as e:
        return str(e)


def wait_popup(t, what):
    """Waits for the first popup; on a time-out the message carries what the
    daemon reports, to tell a slow machine from a missed alarm."""
    try:
        return wait_for(lambda: t.popups(), 90, what=what)
    except AssertionError:
        try:
            st = t.status()
        except OSError as e:
            st = e
        try:
            calendar = open(os.path.join(t.data, "calendar.ics")).read()
        except OSError as e:
            calendar = e
        raise AssertionError(f"timed out waiting for {what}; now {time.time():.0f}, status {st}, "
                             f"dunstify runs {t.runs('dunstify')}, calendar {calendar!r}, "
                             f"daemon environment {[daemon_tz(p.pid) for p in t.procs]}, "
                             f"state {open(os.path.join(t.runtime, 'fired_state.tsv')).read() if os.path.exists(os.path.join(t.runtime, 'fired_state.tsv')) else None!r}, "
                             f"files {sorted(os.listdir(t.runtime))} {sorted(os.listdir(t.data))}")


def ring_with_popup_tool(t, mode):
    """A daemon ringing a test alarm, its popup tool in the given mode."""
    t.set_mode("dunstify", mode)
    p = t.start_daemon()
    t.request("TEST_ALARM")
    wait_popup(t, "the popup")
    return p


def cpu_seconds(pid):
    """User and system time a process has used so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def ignored_signals(pid):
    """The mask of signals a process ignores."""
    with open(f"/proc/{pid}/status") as f:
        return next(int(l.split()[1], 16) for l in f if l.startswith("SigIgn:"))


def state_lines(t):
    with open(os.path.join(t.runtime, "fired_state.tsv")) as f:
        return f.read().splitlines()


def test_alarm_rings_with_exact_popup_and_player():
    with tree() as t:
        t.write_config(sound_loop=0, sound_volume=85)
        tz, fire = due_soon(t, "ev-1", "Standup", seconds=4, lead=5, location="Room 4")
        p = t.start_daemon(tz=tz)
        assert t.status()["ringing"] == "0"
        wait_popup(t, "the popup")
        assert time.time() >= fire - 1, "rang at its time, not before"
        start_hhmm = time.strftime("%H:%M", local_of(fire + 300, tz))
        assert t.popups()[0] == popup_argv(60, f"Veyla Reminder ({start_hhmm})",
                                           "Standup\nStarts in 5 min\nAt: Room 4"), t.popups()[0]
        wait_for(lambda: t.runs("paplay"), what="the player")
        wav = os.path.join(t.runtime, "veyla_default_alarm.wav")
        assert t.runs("paplay")[0] == ["--volume=55706", wav], t.runs("paplay")
        assert os.path.getsize(wav) == 422444
        st = t.status()
        assert (st["ringing"], st["ringing_uid"], st["ringing_summary"], st["ringing_time"]) == \
            ("1", "ev-1", "Standup", start_hhmm), st
        fired = [l for l in state_lines(t) if l.startswith("FIRED\t")]
        assert len(fired) == 1 and fired[0].startswith(f"FIRED\tev-1@{fire + 300}#{fire}\t"), fired
        r = t.cli("--status", tz=tz)
        assert f"  ringing: yes ({start_hhmm} Standup)\n" in r.stdout, r.stdout
        # Dismiss over the socket: the player stops and the popup is closed by its id.
        assert t.request("DISMISS") == b"OK DISMISSED\n"
        st = t.status()
        assert (st["ringing"], st["ringing_time"], st["ringing_uid"]) == ("0", "", "ev-1"), st
        wait_for(lambda: [r for r in t.runs("dunstify") if "-C" in r], what="the close command")
        assert [r for r in t.runs("dunstify") if "-C" in r][0] == ["-C", "42"]
        assert t.stop(p) == 0


def test_looping_player_and_volume_settings():
    with tree() as t:
        t.write_config(sound_volume=50)
        t.set_mode("paplay", "quick")
        p = t.start_daemon()
        assert t.request("TEST_ALARM") == b"OK TEST_ALARM\n"
        wav = os.path.join(t.runtime, "veyla_default_alarm.wav")
        wait_for(lambda: len(t.runs("paplay")) >= 2, what="the shell loop replaying")
        assert t.runs("paplay")[0] == ["--volume=32768", wav]
        t.request("DISMISS")
        n = len(t.runs("paplay"))
        time.sleep(1.0)
        assert len(t.runs("paplay")) == n, "the loop ended with the dismiss"
        assert t.stop(p) == 0


def test_test_alarm_and_silent_sounds():
    with tree() as t:
        t.write_config(default_sound="NONE", use_dunstify=1)
        p = t.start_daemon(tz="UTC0")
        assert t.request("test_alarm") == b"OK TEST_ALARM\n"
        st = t.status()
        now_hhmm = time.strftime("%H:%M", time.gmtime())
        assert st["ringing"] == "1" and st["ringing_uid"] == "veyla-test-alarm", st
        assert st["ringing_summary"] == "Veyla Test Alarm", st
        assert st["ringing_time"] in (now_hhmm, time.strftime("%H:%M", time.gmtime(time.time() - 5))), st
        wait_popup(t, "the popup")
        popup = t.popups()[0]
        assert popup[-2].startswith("Veyla Reminder (") and popup[-1] == \
            "Veyla Test Alarm\nStarts in 10 min\nAt: Desktop Organizer", popup
        time.sleep(0.3)
        assert t.runs("paplay") == [], "a NONE default sound is silent"
        assert t.stop(p) == 0
    with tree() as t:
        t.write_config(use_dunstify=0)
        # The chime is made beforehand: synthesising it on the first ring may
        # take longer than the client's 800 ms on a loaded machine.
        assert t.cli("--write-default-sound", os.path.join(t.runtime, "veyla_default_alarm.wav")).returncode == 0
        p = t.start_daemon()
        r = t.cli("--test")
        assert (r.returncode, r.stdout) == (0, "OK TEST_ALARM\n"), r
        wait_for(lambda: t.runs("paplay"), what="the player")
        assert t.popups() == [], "no popup when use_dunstify is off"
        assert t.stop(p) == 0


def test_snooze_over_the_socket():
    with tree() as t:
        t.write_config(snooze_min=15)
        tz, fire = due_soon(t, "ev-s", "Call Bob", seconds=3)
        p = t.start_daemon(tz=tz)
        wait_for(lambda: t.status()["ringing"] == "1", 30, what="ringing")
        before = time.time()
        assert t.request("snooze 7") == b"OK SNOOZED\n"
        st = t.status()
        assert (st["ringing"], st["snoozed_count"], st["armed_count"]) == ("0", "1", "1"), st
        snooze = [l.split("\t") for l in state_lines(t) if l.startswith("SNOOZE\t")]
        assert len(snooze) == 1, snooze
        assert before + 420 - 2 <= int(snooze[0][1]) <= time.time() + 420, snooze
        assert snooze[0][6:8] == ["ev-s", "Call Bob"], snooze
        assert int(st["next_fire_epoch"]) == int(snooze[0][1])
        notices = wait_for(lambda: [r for r in t.runs("dunstify") if "low" in r], what="the snooze notice")
        assert notices[0] == ["-a", "Veyla", "-u", "low", "-i", "data/veyla.png",
                              "-t", "4000", "-h", "string:x-dunst-stack-tag:veyla-alarm", "--", "Alarm Snoozed (7m)",
                              "Call Bob"]
        # Nothing rings now: SNOOZE still answers OK and changes nothing.
        assert t.request("SNOOZE") == b"OK SNOOZED\n"
        assert t.status()["snoozed_count"] == "1"
        r = t.cli("--snooze", tz=tz)
        assert (r.returncode, r.stdout) == (0, "OK SNOOZED\n"), r
        assert t.stop(p) == 0
        assert len([l for l in state_lines(t) if l.startswith("SNOOZE\t")]) == 1


def test_snooze_lengths():
    for request, minutes in (("SNOOZE", 15), ("SNOOZE 0", 15), ("SNOOZE 500", 120), ("SNOOZE  5", 5)):
        with tree() as t:
            t.write_config(snooze_min=15)
            p = t.start_daemon()
            t.request("TEST_ALARM")
            before = int(time.time())
            assert t.request(request) == b"OK SNOOZED\n"
            snooze = [l.split("\t") for l in state_lines(t) if l.startswith("SNOOZE\t")]
            assert before + 60 * minutes <= int(snooze[0][1]) <= int(time.time()) + 60 * minutes, (request, snooze)
            assert t.stop(p) == 0


def test_snooze_from_the_popup():
    with tree() as t:
        t.write_config(snooze_min=12)
        p = t.start_daemon()
        t.request("TEST_ALARM")
        wait_popup(t, "the popup")
        t.answer_popup("snooze")
        wait_for(lambda: t.status()["ringing"] == "0", what="the snooze")
        st = t.status()
        assert st["snoozed_count"] == "1", st
        wait_for(lambda: [r for r in t.runs("dunstify") if "low" in r], what="the snooze notice")
        assert [r for r in t.runs("dunstify") if "low" in r][0][-2] == "Alarm Snoozed (12m)"
        time.sleep(0.3)
        assert [r for r in t.runs("dunstify") if "-C" in r] == [], "the popup is not closed again"
        assert t.stop(p) == 0


def test_popup_answers():
    cases = [  # action, exit status, ringing afterwards, organizer started
        ("dismiss", 0, "0", False), ("open", 0, "0", True), ("something", 0, "0", False),
        ("snooze", 1, "1", False), ("", 0, "1", False)]
    for action, status, ringing, opened in cases:
        with tree() as t:
            p = t.start_daemon()
            t.request("TEST_ALARM")
            wait_popup(t, "the popup")
            popup_pid = wait_for(lambda: t.first_pid("dunstify"), what="the popup's pid")
            t.answer_popup(action, status)
            # The daemon has handled the answer once it has reaped the tool.
            wait_for(lambda: not os.path.exists(f"/proc/{popup_pid}"), 30, what="the popup tool reaped")
            st = t.status()
            assert st["ringing"] == ringing and st["snoozed_count"] == "0", (action, status, st)
            if opened:
                wait_for(lambda: t.runs("veyla"), what="the organizer")
                assert t.runs("veyla") == [[]]
            else:
                assert t.runs("veyla") == []
            assert t.stop(p) == 0


def late_answers(action):
    with tree() as t:
        p = t.start_daemon()
        for n, delay_ms in enumerate((0, 30, 300, 2000), 1):
            case = (action, delay_ms)
            t.request("TEST_ALARM")
            wait_for(lambda: len(t.popups()) == n, what=f"the popup of {case}")
            t.answer_popup(action, 0, delay_ms)
            if delay_ms >= 2000:
                time.sleep(0.5)
                t0 = time.monotonic()
                assert t.ping(), case
                assert time.monotonic() - t0 < 0.5, f"the loop waited for the tool: {case}"
            wait_for(lambda: t.status()["ringing"] == "0", 10, what=f"the answer of {case}")
            assert t.status()["snoozed_count"] == str(n if action == "snooze" else 0), case
            opened = n if action == "open" else 0
            wait_for(lambda: len(t.runs("veyla")) == opened, what=f"the organizer runs after {case}")
        assert t.stop(p) == 0


def test_late_exit_of_the_popup_tool_keeps_its_answer():
    """The tool prints its answer and closes its output, then exits a
    while later: the answer counts once the exit is known, and the daemon
    keeps serving in between. One daemon per action, run side by side."""
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        for done in [pool.submit(late_answers, action) for action in ("dismiss", "snooze", "open")]:
            done.result()


def test_popup_tool_that_prints_without_end():
    with tree() as t:
        p = ring_with_popup_tool(t, "endless")
        time.sleep(0.5)
        before = memory_kib(p.pid)
        t0 = time.monotonic()
        while time.monotonic() - t0 < 1.0:
            assert t.ping(), "the daemon keeps serving"
            time.sleep(0.1)
        grown = memory_kib(p.pid) - before
        print(f"FIGURE popup printing without end for 1 s: daemon grew {grown} KiB")
        assert grown < 4096, grown
        cpu = cpu_seconds(p.pid)
        time.sleep(2.0)
        cpu = cpu_seconds(p.pid) - cpu
        print(f"FIGURE popup printing without end for 2 s: daemon used {cpu:.2f} s of CPU")
        assert cpu < 0.5, cpu
        assert t.status()["ringing"] == "1"
        # The tool's exit is still watched: it is reaped once it ends.
        popup_pid = t.first_pid("dunstify")
        os.kill(popup_pid, signal.SIGTERM)
        wait_for(lambda: not os.path.exists(f"/proc/{popup_pid}"), what="the ended tool reaped")
        assert t.status()["ringing"] == "1"
        assert t.request("DISMISS") == b"OK DISMISSED\n"
        assert t.status()["ringing"] == "0"
        assert t.stop(p) == 0


def test_sigkill_during_a_ring_leaves_no_child():
    """The player's loop, the play it waits for and the popup tool end with
    the daemon, however it ends, so no alarm goes on sounding without it."""
    with tree() as t:
        p = t.start_daemon()
        t.request("TEST_ALARM")
        wait_popup(t, "the popup")
        player = wait_for(lambda: t.first_pid("paplay"), what="the player")
        loop = int(open(f"/proc/{player}/stat").read().rsplit(")", 1)[1].split()[1])
        children = {player, loop, t.first_pid("dunstify")}
        assert loop != p.pid and children <= set(t.own_processes()), (children, t.own_processes())
        for pid in children:
            assert not ignored_signals(pid) & (1 << (signal.SIGPIPE - 1)), "SIGPIPE back at its default"
        p.kill()
        p.wait()
        wait_for(lambda: not t.own_processes(), 1.0, what="no child of the killed daemon left")
        q = t.start_daemon()
        assert t.status()["ringing"] == "0", "a new daemon starts without the old ring"
        assert t.stop(q) == 0


def test_id_that_is_not_a_number_closes_nothing():
    with tree() as t:
        with open(t.fake_file("dunstify.id"), "w") as f:
            f.write("abc\n")
        p = t.start_daemon()
        t.request("TEST_ALARM")
        wait_popup(t, "the popup")
        time.sleep(0.3)
        t.request("DISMISS")
        time.sleep(0.5)
        assert [r for r in t.runs("dunstify") if "-C" in r] == []
        assert t.stop(p) == 0


def test_ring_time_out():
    with tree() as t:
        t.write_config(alarm_timeout_sec=5)
        p = t.start_daemon()
        t0 = time.monotonic()
        t.request("TEST_ALARM")
        wait_popup(t, "the popup")
        assert t.popups()[0][8] == "5000"
        wait_for(lambda: t.status()["ringing"] == "0", 30, what="the time-out")
        took = time.monotonic() - t0
        assert 4.0 <= took <= 20.0, took
        wait_for(lambda: [r for r in t.runs("dunstify") if "-C" in r], what="the popup closed")
        assert t.status()["snoozed_count"] == "0"
        assert t.stop(p) == 0


def ringing_uid(t):
    st = t.status()
    return st["ringing_uid"] if st["ringing"] == "1" else None


def waiting_uids(t):
    return [l.split("\t")[6] for l in state_lines(t) if l.startswith("WAITING\t")]


def wait_ring(t, n, uid, what, heading=None):
    """Waits for the n-th popup; tells that its body begins with the line
    heading (by default the uid) and that uid rings."""
    wait_for(lambda: len(t.popups()) >= n, 30, what=what)
    popups = t.popups()
    assert len(popups) == n and popups[-1][-1].split("\n")[0] == (heading or uid), (what, popups)
    assert ringing_uid(t) == uid, (what, t.status())


def rings_in_turn(t, *rings, shown=0):
    """Each (uid, heading) of rings rings in turn, each as soon as the one
    before is dismissed; after the last nothing rings. `shown` popups came
    before the first."""
    for n, (uid, heading) in enumerate(rings, shown + 1):
        wait_ring(t, n, uid, f"ring {n} of {rings}", heading)
        assert t.request("DISMISS") == b"OK DISMISSED\n"
    assert ringing_uid(t) is None, t.status()


def due_together(t, *uids, late=30):
    """A calendar of alarms that all fell due `late` seconds ago, one per
    uid (also its summary): the first at its start, each later one five
    minutes ahead of a start five minutes later. Returns the TZ and the
    fire time."""
    fire = int(time.time()) - late
    tz, _ = tz_for(fire)
    t.calendar(*(vevent(uid, uid, local_of(fire + 300 * i, tz), lead=5 * i) for i, uid in enumerate(uids)))
    return tz, fire


def test_alarm_due_during_a_test_alarm_waits_its_turn():
    """The test alarm rings at once; an alarm that falls due meanwhile waits
    and rings once it ends. A test alarm that interrupts a real alarm puts
    it back first in line: it rings again, in full, afterwards."""
    with tree() as t:
        tz, fire = due_soon(t, "ev-next", "Second", seconds=5)
        p = t.start_daemon(tz=tz)
        t.request("TEST_ALARM")
        assert ringing_uid(t) == "veyla-test-alarm"
        wait_for(lambda: any(l.startswith("FIRED\tev-next@") for l in state_lines(t)), 30,
                 what="the second alarm falling due")
        assert ringing_uid(t) == "veyla-test-alarm" and len(t.popups()) == 1, (t.status(), t.popups())
        assert waiting_uids(t) == ["ev-next"], state_lines(t)
        assert t.request("DISMISS") == b"OK DISMISSED\n"
        wait_ring(t, 2, "ev-next", "the waiting alarm after the dismiss", "Second")
        assert t.status()["snoozed_count"] == "0" and waiting_uids(t) == []
        t.request("TEST_ALARM")
        wait_ring(t, 3, "veyla-test-alarm", "the test alarm interrupting", "Veyla Test Alarm")
        assert waiting_uids(t) == ["ev-next"], state_lines(t)
        t.request("DISMISS")
        rings_in_turn(t, ("ev-next", "Second"), shown=3)
        assert t.stop(p) == 0


def test_alarm_due_while_another_rings_rings_after_it():
    with tree() as t:
        fire = int(time.time()) + 4
        tz, _ = tz_for(fire)
        # The first fell due 56 s ago and rings at start-up.
        t.calendar(vevent("first", "first", local_of(fire - 60, tz)), vevent("later", "later", local_of(fire, tz)))
        p = t.start_daemon(tz=tz)
        wait_popup(t, "the first alarm")
        wait_for(lambda: any(l.startswith("FIRED\tlater@") for l in state_lines(t)), 30,
                 what="the second alarm falling due")
        assert ringing_uid(t) == "first" and len(t.popups()) == 1, (t.status(), t.popups())
        assert waiting_uids(t) == ["later"], state_lines(t)
        rings_in_turn(t, ("first", "first"), ("later", "later"))
        assert t.stop(p) == 0


def test_alarms_due_together_ring_one_after_another():
    """Two alarms of the same minute (one at 09:00, one at 09:05 with a lead
    of 5 minutes) ring in turn, however the first ring ends; the second
    rings at once, in full. A snooze shows no notice when the next alarm
    takes the screen."""
    ends = [("DISMISS request", lambda t: t.request("DISMISS")),
            ("SNOOZE request", lambda t: t.request("SNOOZE 7")),
            ("popup dismiss", lambda t: t.answer_popup("dismiss")),
            ("popup snooze", lambda t: t.answer_popup("snooze")),
            ("popup open", lambda t: t.answer_popup("open")),
            ("time-out", None)]
    for how, end in ends:
        with tree() as t:
            if end is None:
                t.write_config(alarm_timeout_sec=5)
            tz, _ = due_together(t, "first", "second")
            p = t.start_daemon(tz=tz)
            wait_ring(t, 1, "first", how)
            assert t.popups()[0][-1] == "first\nStarting now", (how, t.popups())
            assert sum(1 for l in state_lines(t) if l.startswith("FIRED\t")) == 2, (how, state_lines(t))
            assert waiting_uids(t) == ["second"], (how, state_lines(t))
            if end is not None:
                end(t)
            wait_ring(t, 2, "second", how)
            assert t.popups()[1][-1] == "second\nStarts in 5 min", (how, t.popups())
            assert waiting_uids(t) == [], (how, state_lines(t))
            st = t.status()
            assert st["snoozed_count"] == ("1" if "snooze" in how.lower() else "0"), (how, st)
            assert [r for r in t.runs("dunstify") if "low" in r] == [], (how, "no snooze notice")
            t.request("DISMISS")
            assert ringing_uid(t) is None, how
            assert t.stop(p) == 0


def test_alarms_due_together_ring_in_fire_time_order():
    with tree() as t:
        fire = int(time.time()) - 30
        tz, _ = tz_for(fire)
        t.calendar(vevent("late", "Late", local_of(fire, tz), lead=0),
                   vevent("early", "Early", local_of(fire - 60, tz), lead=0))
        p = t.start_daemon(tz=tz)
        rings_in_turn(t, ("early", "Early"), ("late", "Late"))
        fired = [l for l in state_lines(t) if l.startswith("FIRED\t")]
        assert len(fired) == 2, fired
        assert t.stop(p) == 0


def test_waiting_alarms_survive_a_restart():
    with tree() as t:
        tz, _ = due_together(t, "first", "second")
        p = t.start_daemon(tz=tz)
        wait_ring(t, 1, "first", "the first alarm")
        assert waiting_uids(t) == ["second"], state_lines(t)
        assert t.stop(p) == 0
        assert waiting_uids(t) == ["second"], state_lines(t)
        q = t.start_daemon(tz=tz)
        # Rung once: neither the first nor the second is due again.
        rings_in_turn(t, ("second", "second"), shown=1)
        assert len(t.popups()) == 2, t.popups()
        assert t.stop(q) == 0
    # Waiting longer than the catch-up windows loses nothing either.
    with tree() as t:
        old = int(time.time()) - 3600
        with open(os.path.join(t.runtime, "fired_state.tsv"), "w") as f:
            f.write("# Veyla alarm daemon state\n"
                    f"FIRED\tev-w@{old + 300}#{old}\t{old}\n"
                    f"WAITING\t{old}\t{old + 300}\t2026\t1\t2\tev-w\tLong wait\tHall\t\t0\t9\t30\t5\t0\n"
                    f"WAITING\t{old + 60}\t{old - 600}\t2026\t1\t2\tev-s\tSnoozed call\t\t\t1\t0\t0\t10\t1\n")
        p = t.start_daemon()
        rings_in_turn(t, ("ev-w", "Long wait"), ("ev-s", "Snoozed call [Snoozed]"))
        assert [popup[-2:] for popup in t.popups()] == [
            ["Veyla Reminder (09:30)", "Long wait\nStarts in 5 min\nAt: Hall"],
            ["Veyla Reminder (All Day)", "Snoozed call [Snoozed]"]], t.popups()
        assert waiting_uids(t) == [], state_lines(t)
        assert t.stop(p) == 0


def test_a_due_snooze_and_a_due_alarm_both_ring():
    with tree() as t:
        tz, fire = due_together(t, "event")
        with open(os.path.join(t.runtime, "fired_state.tsv"), "w") as f:
            f.write("# Veyla alarm daemon state\n"
                    f"SNOOZE\t{fire}\t{fire - 600}\t2026\t1\t2\tev-z\tSnoozed call\tHall\t\t0\t9\t30\n")
        p = t.start_daemon(tz=tz)
        rings_in_turn(t, ("ev-z", "Snoozed call [Snoozed]"), ("event", "event"))
        assert t.status()["snoozed_count"] == "0"
        assert t.stop(p) == 0


def test_catch_up_at_start():
    for late, rings in ((65, True), (95, True), (120, False), (150, False)):
        with tree() as t:
            fire = int(time.time()) - late
            tz, start = tz_for(fire)
            t.calendar(vevent("ev", "Missed", start, lead=0))
            p = t.start_daemon(tz=tz)
            if rings:
                wait_for(lambda: t.status()["ringing"] == "1", what=f"catch-up at {late} s")
            else:
                time.sleep(0.5)
                assert t.status()["ringing"] == "0", late
                assert t.popups() == []
            assert t.stop(p) == 0


def test_snoozes_survive_a_restart_and_ring():
    with tree() as t:
        fire = int(time.time()) + 3
        with open(os.path.join(t.runtime, "fired_state.tsv"), "w") as f:
            f.write("# Veyla alarm daemon state\n"
                    f"SNOOZE\t{fire}\t{fire - 600}\t2026\t1\t2\tev-z\tSnoozed call\tHall\t\t0\t9\t30\n"
                    f"SNOOZE\t{fire - 700}\t{fire - 900}\t2026\t1\t2\tev-old\tToo old\t\t\t0\t9\t0\n")
        p = t.start_daemon()
        assert t.status()["snoozed_count"] == "1", "the snooze older than 600 s is dropped at start-up"
        wait_popup(t, "the snoozed alarm")
        assert t.popups()[0][-2:] == ["Veyla Reminder (09:30)", "Snoozed call [Snoozed]\nAt: Hall"], t.popups()
        assert t.status()["snoozed_count"] == "0"
        assert t.stop(p) == 0


def test_calendar_change_arms_a_new_alarm():
    with tree() as t:
        fire = int(time.time()) + 5
        tz, start = tz_for(fire)
        p = t.start_daemon(tz=tz)
        assert t.status()["armed_count"] == "0"
        t.calendar(vevent("new", "Added later", start, lead=0, all_day=False))
        wait_for(lambda: t.status()["armed_count"] == "1", what="the reload")
        wait_popup(t, "the new alarm")
        assert t.popups()[0][-1] == "Added later\nStarting now"
        assert t.stop(p) == 0


def test_all_day_alarm_title_and_empty_summary():
    with tree() as t:
        fire = int(time.time()) + 3
        tz, start = tz_for(fire)
        t.write_config(all_day_reminder_hour=start.tm_hour, all_day_reminder_min=start.tm_min)
        t.calendar(vevent("ad", "Birthday", start, lead=0, all_day=True))
        p = t.start_daemon(tz=tz)
        wait_popup(t, "the all-day alarm")
        assert t.popups()[0][-2:] == ["Veyla Reminder (All Day)", "Birthday\nStarting now"], t.popups()
        assert t.status()["ringing_time"] == "All Day"
        r = t.cli("--status", tz=tz)
        assert "  ringing: yes (All Day Birthday)\n" in r.stdout, r.stdout
        assert t.stop(p) == 0


def test_summaries_that_look_like_options_stay_texts():
    for summary in ("-30% sale", "--action=x,y"):
        with tree() as t:
            tz, fire = due_soon(t, "opt", summary, seconds=3)
            p = t.start_daemon(tz=tz)
            wait_popup(t, "the popup")
            popup = t.popups()[0]
            assert popup[-3] == "--" and popup[-1] == summary + "\nStarting now", popup
            t.request("SNOOZE")
            notice = wait_for(lambda: [r for r in t.runs("dunstify") if "low" in r], what="the notice")[0]
            assert notice[-3:] == ["--", "Alarm Snoozed (10m)", summary], notice
            assert t.stop(p) == 0


def test_popup_tool_that_closes_its_output_and_hangs():
    with tree() as t:
        p = ring_with_popup_tool(t, "hang-closed")
        t0 = time.monotonic()
        for _ in range(5):
            assert t.ping()
        assert time.monotonic() - t0 < 5, "the daemon stays responsive"
        st = t.status()
        assert st["ringing"] == "1", st
        popup_pid = wait_for(lambda: t.first_pid("dunstify"), what="the popup's pid")
        ended = lambda: not os.path.exists(f"/proc/{popup_pid}") or \
            open(f"/proc/{popup_pid}/stat").read().split()[2] == "Z"
        time.sleep(0.5)
        assert not ended(), "the tool may still answer while the alarm rings"
        assert t.request("DISMISS") == b"OK DISMISSED\n"
        assert ended(), "the end of the ring ends the tool"
        assert t.stop(p) == 0


if __name__ == "__main__":
    main(globals())
