#!/usr/bin/env python3
"""Two-way interoperability with Python's icalendar package.

1. icalendar writes a calendar of generated events (folded lines, escaped
   text, rules, alarms); our reader must see exactly those values.
2. Our writer writes them back; icalendar must parse the file and find the
   same values, and every physical line must be valid UTF-8 of at most 74
   octets ended by CR LF.
3. The fixtures (a desktop program's export and an old phone's vCalendar)
   go through our writers too: icalendar parses the iCalendar output, and
   its content-line parser accepts every line of the vCalendar output.

    icalendar_interop.py PROBE FIXTURES_DIR
"""

import datetime as dt
import json
import os
import random
import subprocess
import sys
import tempfile

import icalendar
from icalendar.parser import Contentline, Contentlines

PROBE, FIXTURES = sys.argv[1], sys.argv[2]
rng = random.Random(4242)
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


# No backslash: icalendar 4 itself mis-escapes a backslash before 'n', ',' or
# ';' (it writes "a\\Nb" as a line break), so texts with backslashes are
# checked by our own round-trip tests instead.
ALPHABET = list("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,;:\"'=+-_/()[]!?.") + [
    "\u00e9", "\u00df", "\u20ac", "\u4e2d", "\u6587", "\U0001F600", "\u0416", "\n"]


def text(max_len):
    n = rng.randint(1, max_len)
    s = "".join(rng.choice(ALPHABET) for _ in range(n)).strip()
    return s or "x"


def one_line(s):
    return s.replace("\n", " ").strip() or "x"


def make_events(n):
    out = []
    for i in range(n):
        all_day = rng.random() < 0.3
        start = dt.date(2026, 1, 1) + dt.timedelta(days=rng.randint(0, 800))
        ev = {
            "uid": f"gen-{i}-{rng.randint(0, 10**9)}@example.org",
            "summary": one_line(text(120)),
            "location": one_line(text(40)) if rng.random() < 0.5 else "",
            "description": text(300) if rng.random() < 0.7 else "",
            # One category; our reader keeps one and collapses runs of blanks.
            "categories": " ".join(one_line(text(12)).replace(",", " ").replace(";", " ").split()) or "c",
            "all_day": all_day,
        }
        if all_day:
            ev["start"] = start
            ev["end"] = start + dt.timedelta(days=rng.randint(0, 3))  # inclusive
        else:
            s = dt.datetime(start.year, start.month, start.day, rng.randint(0, 23), rng.choice([0, 15, 30, 45]))
            ev["start"] = s
            ev["end"] = s + dt.timedelta(minutes=rng.choice([15, 30, 60, 90, 600]))
        rule = rng.choice([None, "DAILY", "WEEKLY", "MONTHLY", "YEARLY"])
        if rule:
            ev["freq"] = rule
            ev["interval"] = rng.randint(1, 4)
            ev["byday"] = ",".join(sorted(set(rng.sample(["MO", "TU", "WE", "TH", "FR", "SA", "SU"], rng.randint(1, 3))),
                                   key=["MO", "TU", "WE", "TH", "FR", "SA", "SU"].index)) if rule == "WEEKLY" else ""
            if rng.random() < 0.5:
                ev["count"] = rng.randint(1, 50)
            else:
                ev["until"] = start + dt.timedelta(days=rng.randint(0, 900))
        ev["reminder"] = rng.choice([-1, -2, 0, 5, 15, 60, 90, 1440, 2880])
        out.append(ev)
    return out


def to_icalendar(events):
    cal = icalendar.Calendar()
    cal.add("prodid", "-//interop test//EN")
    cal.add("version", "2.0")
    for e in events:
        v = icalendar.Event()
        v.add("uid", e["uid"])
        v.add("summary", e["summary"])
        if e["location"]:
            v.add("location", e["location"])
        if e["description"]:
            v.add("description", e["description"])
        v.add("categories", [e["categories"]])
        v.add("dtstart", e["start"])
        v.add("dtend", e["end"] + dt.timedelta(days=1) if e["all_day"] else e["end"])
        if "freq" in e:
            r = {"FREQ": e["freq"]}
            if e["interval"] > 1:
                r["INTERVAL"] = e["interval"]
            if e["byday"]:
                r["BYDAY"] = e["byday"].split(",")
            if "count" in e:
                r["COUNT"] = e["count"]
            if "until" in e:
                r["UNTIL"] = e["until"]
            v.add("rrule", r)
        if e["reminder"] == -1:
            v.add("x-veyla-reminder", "NONE")
        elif e["reminder"] == -2:
            v.add("x-veyla-reminder", "DEFAULT")
        else:
            a = icalendar.Alarm()
            a.add("action", "DISPLAY")
            a.add("description", "Reminder")
            a.add("trigger", dt.timedelta(minutes=-e["reminder"]))
            v.add_component(a)
        cal.add_component(v)
    return cal.to_ical()


def probe_dump(path):
    out = subprocess.run([PROBE, "dump", path], check=True, capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def probe_write(kind, src, dst):
    subprocess.run([PROBE, kind, src, dst], check=True)


def ymd(d):
    return [d.year, d.month, d.day]


def compare_ours_with(e, got, where):
    tag = f"{where} {e['uid']}"
    check(got["uid"] == e["uid"], f"{tag}: uid {got['uid']!r}")
    for field in ("summary", "location", "description", "categories"):
        check(got[field] == e[field], f"{tag}: {field} {got[field]!r} != {e[field]!r}")
    check(got["all_day"] == e["all_day"], f"{tag}: all_day")
    if e["all_day"]:
        check(got["start"][:3] == ymd(e["start"]), f"{tag}: start {got['start']}")
        check(got["end"][:3] == ymd(e["end"]), f"{tag}: end {got['end']}")
    else:
        s, n = e["start"], e["end"]
        check(got["start"] == [s.year, s.month, s.day, s.hour, s.minute], f"{tag}: start {got['start']}")
        check(got["end"] == [n.year, n.month, n.day, n.hour, n.minute], f"{tag}: end {got['end']}")
    check(got["freq"] == e.get("freq", ""), f"{tag}: freq {got['freq']}")
    if "freq" in e:
        check(got["interval"] == e["interval"], f"{tag}: interval")
        check(got["byday"] == e["byday"], f"{tag}: byday {got['byday']!r} != {e['byday']!r}")
        check(got["count"] == e.get("count", 0), f"{tag}: count")
        until = e["until"].strftime("%Y%m%d") if "until" in e else ""
        check(got["until"] == until, f"{tag}: until {got['until']!r} != {until!r}")
    check(got["reminder"] == e["reminder"], f"{tag}: reminder {got['reminder']} != {e['reminder']}")


def check_physical_lines(data, where):
    check(data.endswith(b"\r\n"), f"{where}: no final CR LF")
    lines = data.split(b"\r\n")[:-1]
    for i, line in enumerate(lines):
        check(b"\n" not in line and b"\r" not in line, f"{where}:{i + 1}: bare line break")
        check(len(line) <= 74, f"{where}:{i + 1}: {len(line)} octets")
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            failures.append(f"{where}:{i + 1}: line cut inside a UTF-8 sequence")


def compare_icalendar_with(e, comp, where):
    tag = f"{where} {e['uid']}"
    check(str(comp.get("uid")) == e["uid"], f"{tag}: uid")
    check(str(comp.get("summary")) == e["summary"], f"{tag}: summary {str(comp.get('summary'))!r}")
    for field in ("location", "description"):
        got = str(comp.get(field)) if comp.get(field) is not None else ""
        check(got == e[field], f"{tag}: {field} {got!r} != {e[field]!r}")
    start, end = comp.decoded("dtstart"), comp.decoded("dtend")
    if e["all_day"]:
        check(start == e["start"] and not isinstance(start, dt.datetime), f"{tag}: dtstart {start!r}")
        check(end == e["end"] + dt.timedelta(days=1), f"{tag}: dtend {end!r}")
    else:
        check(start == e["start"] and start.tzinfo is None, f"{tag}: dtstart {start!r}")
        check(end == e["end"], f"{tag}: dtend {end!r}")
    rule = comp.get("rrule")
    if "freq" in e:
        check(rule is not None and rule["FREQ"] == [e["freq"]], f"{tag}: rrule {rule!r}")
        if rule is not None:
            check(rule.get("INTERVAL", [1]) == [e["interval"]], f"{tag}: interval {rule!r}")
            check(",".join(rule.get("BYDAY", [])) == e["byday"], f"{tag}: byday {rule!r}")
            if "count" in e:
                check(rule.get("COUNT") == [e["count"]], f"{tag}: count {rule!r}")
            if "until" in e:
                until = rule.get("UNTIL", [None])[0]
                check(until == e["until"], f"{tag}: until {until!r}")
    else:
        check(rule is None, f"{tag}: unexpected rrule")
    alarms = comp.walk("VALARM")
    if e["reminder"] == -1:
        check(not alarms and str(comp.get("x-veyla-reminder")) == "NONE", f"{tag}: reminder none")
    else:
        check(len(alarms) == 1, f"{tag}: {len(alarms)} alarms")
        if alarms:
            lead = 10 if e["reminder"] == -2 else e["reminder"]  # the default configuration's 10 minutes
            check(alarms[0].decoded("trigger") == dt.timedelta(minutes=-lead), f"{tag}: trigger")
            check(str(alarms[0].get("action")) == "DISPLAY", f"{tag}: action")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        events = make_events(400)
        theirs = os.path.join(tmp, "theirs.ics")
        with open(theirs, "wb") as f:
            f.write(to_icalendar(events))

        # 1. We read what icalendar wrote.
        got = probe_dump(theirs)
        check(len(got) == len(events), f"read {len(got)} of {len(events)} events")
        for e, g in zip(events, got):
            compare_ours_with(e, g, "theirs->ours")

        # 2. icalendar reads what we wrote.
        ours = os.path.join(tmp, "ours.ics")
        probe_write("write-ics", theirs, ours)
        with open(ours, "rb") as f:
            data = f.read()
        check_physical_lines(data, "ours.ics")
        cal = icalendar.Calendar.from_ical(data)
        comps = cal.walk("VEVENT")
        check(len(comps) == len(events), f"icalendar found {len(comps)} events")
        check(str(cal.get("version")) == "2.0", "version")
        for e, c in zip(events, comps):
            compare_icalendar_with(e, c, "ours->theirs")
        # And back once more: our own output reads back unchanged.
        for e, g in zip(events, probe_dump(ours)):
            compare_ours_with(e, g, "ours->ours")

        # 3. The fixtures through both writers.
        for name in ("desktop_export.ics", "legacy.vcs"):
            src = os.path.join(FIXTURES, name)
            before = probe_dump(src)
            out_ics = os.path.join(tmp, name + ".out.ics")
            probe_write("write-ics", src, out_ics)
            with open(out_ics, "rb") as f:
                data = f.read()
            check_physical_lines(data, out_ics)
            parsed = icalendar.Calendar.from_ical(data)
            summaries = [str(c.get("summary")) for c in parsed.walk("VEVENT")]
            check(summaries == [b["summary"] for b in before], f"{name}: summaries {summaries}")
            after = probe_dump(out_ics)
            for b, a in zip(before, after):
                # The writer drops carriage returns inside texts.
                for field in ("description", "summary", "location"):
                    b[field] = b[field].replace("\r", "")
                for field in ("uid", "summary", "location", "description", "categories", "sound", "all_day",
                              "start", "end", "freq", "interval", "count", "until", "reminder"):
                    check(a[field] == b[field], f"{name} round trip {b['uid']}: {field} {a[field]!r} != {b[field]!r}")

            out_vcs = os.path.join(tmp, name + ".out.vcs")
            probe_write("write-vcs", src, out_vcs)
            with open(out_vcs, "rb") as f:
                data = f.read()
            check(data.startswith(b"BEGIN:VCALENDAR\r\nVERSION:1.0\r\n"), f"{name}: vcs header")
            for line in Contentlines.from_ical(data.decode("utf-8")):
                if line:
                    name_, params, value = Contentline(line).parts()
                    check(name_.isupper(), f"{name}: vcs property {name_}")
            for b, a in zip(before, probe_dump(out_vcs)):
                for field in ("uid", "summary", "location", "description", "categories", "freq", "interval"):
                    check(a[field] == b[field], f"{name} vcs round trip {b['uid']}: {field} {a[field]!r} != {b[field]!r}")

    if failures:
        print(f"{len(failures)} failures:")
        for f in failures[:60]:
            print("  " + f)
        sys.exit(1)
    print("icalendar interoperability: ok")


if __name__ == "__main__":
    main()
