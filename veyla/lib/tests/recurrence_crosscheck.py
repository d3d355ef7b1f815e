#!/usr/bin/env python3
"""Cross-checks our recurrence rules against dateutil.rrule, an independent
RFC 5545 implementation, over two years of days per rule.

Where our rules agree with RFC 5545 (DAILY/WEEKLY/MONTHLY/YEARLY with an
INTERVAL, UNTIL as a date, weekly BYDAY with Monday weeks, COUNT where every
period yields exactly one day or weekly matching days are counted), the
occurrence sets must equal dateutil's.

Where they deliberately differ, the expected set comes from our own rule,
written out here independently: COUNT counts periods, not occurrences, so a
monthly rule from the 31st or a yearly rule from 29 February uses up its
count in the months or years it skips (RFC 5545 would go on until COUNT
occurrences exist).

    recurrence_crosscheck.py PROBE FIXTURES_DIR
"""

import datetime as dt
import random
import subprocess
import sys

from dateutil import rrule

PROBE = sys.argv[1]
DAYS = 731
rng = random.Random(5545)
WEEKDAYS = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"]
FREQS = {"DAILY": rrule.DAILY, "WEEKLY": rrule.WEEKLY, "MONTHLY": rrule.MONTHLY, "YEARLY": rrule.YEARLY}


def random_start(month_end_bias):
    if month_end_bias and rng.random() < 0.5:
        y = rng.randint(2020, 2030)
        m = rng.randint(1, 12)
        choices = [29, 30, 31] if m != 2 else [28, 29]
        for d in rng.sample(choices, len(choices)):
            try:
                return dt.date(y, m, d)
            except ValueError:
                pass
        return dt.date(y, m, 28)
    return dt.date(2019, 1, 1) + dt.timedelta(days=rng.randint(0, 4000))


def rfc_rule():
    """A rule in the range where both sides agree; no COUNT."""
    freq = rng.choice(list(FREQS))
    start = random_start(freq in ("MONTHLY", "YEARLY"))
    if freq == "YEARLY" and rng.random() < 0.2:
        start = dt.date(rng.choice([2020, 2024, 2028]), 2, 29)
    interval = rng.randint(1, 4)
    byday = ""
    if freq == "WEEKLY" and rng.random() < 0.8:
        byday = ",".join(sorted(rng.sample(WEEKDAYS, rng.randint(1, 4)), key=WEEKDAYS.index))
    until = start + dt.timedelta(days=rng.randint(0, 900)) if rng.random() < 0.5 else None
    return dict(start=start, freq=freq, interval=interval, byday=byday, count=0, until=until)


def counted_rule():
    """COUNT where RFC 5545 and our period counting coincide."""
    freq = rng.choice(list(FREQS))
    start = random_start(False)
    if freq in ("MONTHLY", "YEARLY") and start.day > 28:
        start = start.replace(day=28)
    if freq == "YEARLY" and start.month == 2 and start.day == 29:
        start = start.replace(day=28)
    byday = ""
    if freq == "WEEKLY" and rng.random() < 0.8:
        byday = ",".join(sorted(rng.sample(WEEKDAYS, rng.randint(1, 4)), key=WEEKDAYS.index))
    return dict(start=start, freq=freq, interval=rng.randint(1, 4), byday=byday, count=rng.randint(1, 60), until=None)


def skipping_rule():
    """COUNT on a start day that some periods lack: our own rule applies."""
    if rng.random() < 0.5:
        start = dt.date(rng.randint(2020, 2030), rng.choice([1, 3, 5, 7, 8, 10, 12]), rng.choice([29, 30, 31]))
        if start.day == 31 or rng.random() < 0.5:
            return dict(start=start, freq="MONTHLY", interval=rng.randint(1, 3), byday="", count=rng.randint(1, 30),
                        until=None)
        return dict(start=start, freq="MONTHLY", interval=1, byday="", count=rng.randint(1, 30), until=None)
    start = dt.date(rng.choice([2020, 2024]), 2, 29)
    return dict(start=start, freq="YEARLY", interval=rng.randint(1, 2), byday="", count=rng.randint(1, 6), until=None)


def dateutil_days(r):
    kwargs = dict(dtstart=dt.datetime.combine(r["start"], dt.time()), interval=r["interval"], wkst=rrule.MO)
    if r["byday"]:
        kwargs["byweekday"] = [getattr(rrule, d) for d in r["byday"].split(",")]
    if r["count"]:
        kwargs["count"] = r["count"]
    if r["until"]:
        kwargs["until"] = dt.datetime.combine(r["until"], dt.time(23, 59, 59))
    end = dt.datetime.combine(r["start"] + dt.timedelta(days=DAYS - 1), dt.time(23, 59, 59))
    return {d.date() for d in rrule.rrule(FREQS[r["freq"]], **kwargs).between(
        dt.datetime.combine(r["start"], dt.time()), end, inc=True)}


def own_period_rule_days(r):
    """Our documented rule for MONTHLY/YEARLY: period k (every interval-th
    month or year from the start) yields the start day when that date exists;
    only the first COUNT periods count, whether or not they yield a day."""
    out = set()
    s = r["start"]
    last = s + dt.timedelta(days=DAYS - 1)
    for k in range(r["count"]):
        if r["freq"] == "MONTHLY":
            months = s.month - 1 + k * r["interval"]
            y, m = s.year + months // 12, months % 12 + 1
        else:
            y, m = s.year + k * r["interval"], s.month
        try:
            d = dt.date(y, m, s.day)
        except ValueError:
            continue
        if d <= last:
            out.add(d)
    return out


def rule_line(r):
    until = r["until"].strftime("%Y%m%d") if r["until"] else "-"
    return f"{r['start'].strftime('%Y%m%d')} {r['freq']} {r['interval']} {r['byday'] or '-'} {r['count']} {until} {DAYS}"


def main():
    rules = ([("rfc", rfc_rule()) for _ in range(3000)] + [("rfc-count", counted_rule()) for _ in range(1500)] +
             [("own-count", skipping_rule()) for _ in range(600)])
    out = subprocess.run([PROBE, "occurs"], input="\n".join(rule_line(r) for _, r in rules) + "\n",
                         capture_output=True, text=True, check=True).stdout.splitlines()
    assert len(out) == len(rules), f"{len(out)} answers for {len(rules)} rules"
    failures = 0
    total = 0
    for (kind, r), line in zip(rules, out):
        ours = {dt.datetime.strptime(x, "%Y%m%d").date() for x in line.split()}
        expected = own_period_rule_days(r) if kind == "own-count" else dateutil_days(r)
        total += len(ours)
        if ours != expected:
            failures += 1
            if failures <= 20:
                print(f"{kind} {rule_line(r)}: only ours {sorted(ours - expected)[:5]}, "
                      f"only expected {sorted(expected - ours)[:5]}")
    # The skipping rules really do differ from RFC 5545 somewhere.
    differ = sum(1 for kind, r in rules if kind == "own-count" and dateutil_days(r) != own_period_rule_days(r))
    print(f"{len(rules)} rules, {total} occurrence days, {failures} mismatches; "
          f"{differ} counted rules where RFC 5545 differs from our period count")
    if failures or differ == 0:
        sys.exit(1)


if __name__ == "__main__":
    main()
