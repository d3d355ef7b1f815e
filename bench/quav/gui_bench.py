#!/usr/bin/env python3
"""Window figures of orven-quav under its own Xvfb:

    gui_bench.py ORVEN_QUAV

- CPU use while the endless loop LBL 0, 1, +, GTO 0 runs (16 ms ticks of
  1000 steps and a repaint each), from /proc/PID/stat over the whole run;
- how long R/S (space) takes to stop a running program: from the key to the
  "Program stopped" toast in the toolkit's event log, against the same path
  for a key that is answered at once;
- the cost of one full repaint of the wide layout: the program's CPU time
  over 300 pointer moves between two keys, each of which changes the hover
  highlight and repaints the whole window (an upper bound: it includes the
  event handling).
"""

import os
import pathlib
import statistics
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "testing"))
import suite_support as ss  # noqa: E402
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def toast_times(log, text):
    if not os.path.exists(log):
        return []
    return [l for l in open(log).read().splitlines() if l.startswith("toast\t") and l.endswith("\t" + text)]


def main():
    quav = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        prog = os.path.join(tmp, "loop.rpn")
        with open(prog, "w") as f:
            f.write("LBL 0\n1\n+\nGTO 0\n")
        log = os.path.join(tmp, "tovui.log")
        env = {"HOME": tmp, "XDG_DATA_HOME": tmp + "/data", "XDG_CONFIG_HOME": tmp + "/cfg", "TOVUI_LOG": log}
        with ss.XSession() as xs:
            app = xs.launch([quav, prog], env=env, png=os.path.join(tmp, "shot.png"))
            wid = xs.wait_window(cls="orven-quav")
            xs.screenshot(app)

            # A whole run of 100000 steps.
            c0, t0, s0 = cpu_seconds(app.pid), time.monotonic(), cpu_seconds(xs.xvfb.pid)
            xs.key("F5")
            ss.wait_for(lambda: toast_times(log, "Max steps reached"), 120, 0.005, "end of run")
            c1, t1, s1 = cpu_seconds(app.pid), time.monotonic(), cpu_seconds(xs.xvfb.pid)
            print("running program: %.2f s for 100000 steps, CPU %.0f%% of one core (target < 50%%); "
                  "the X server drawing its frames: %.0f%%"
                  % (t1 - t0, 100 * (c1 - c0) / (t1 - t0), 100 * (s1 - s0) / (t1 - t0)))

            # R/S while running.
            lat = []
            for _ in range(5):
                before = len(toast_times(log, "Program stopped"))
                xs.key("F5")
                time.sleep(0.2)
                k0 = time.monotonic()
                xs.key("space", delay_ms=0)
                ss.wait_for(lambda: len(toast_times(log, "Program stopped")) > before, 30, 0.001, "stop")
                lat.append((time.monotonic() - k0) * 1000)
            # The same path for a key answered at once (0 / gives "Error: Div by 0"
            # in one callback): what xdotool and the X server add by themselves.
            base = []
            xs.type("0")
            for _ in range(5):
                before = len(toast_times(log, "Error: Div by 0"))
                k0 = time.monotonic()
                xs.key("slash", delay_ms=0)
                ss.wait_for(lambda: len(toast_times(log, "Error: Div by 0")) > before, 30, 0.001, "toast")
                base.append((time.monotonic() - k0) * 1000)
            print("R/S stops a running program: median %.1f ms from the key to the toast (max %.1f ms); "
                  "an immediate key takes %.1f ms the same way, so the stop costs %.1f ms more (one tick is 16 ms)"
                  % (statistics.median(lat), max(lat), statistics.median(base),
                     statistics.median(lat) - statistics.median(base)))

            # Repaints of the wide layout through hover changes.
            moves = 300
            a, b = (150, 290), (240, 290)   # centres of the COS and TAN keys
            xs.move(*a, wid)
            time.sleep(0.3)
            c0 = cpu_seconds(app.pid)
            for i in range(moves):
                xs.xdotool("mousemove", "--window", wid, *(a if i % 2 else b))
            xs.screenshot(app)
            c1 = cpu_seconds(app.pid)
            print("full repaint of the wide layout: %.2f ms CPU per hover repaint (%d repaints; target <= 8 ms)"
                  % (1000 * (c1 - c0) / moves, moves))
            xs.key("ctrl+q")
            app.wait(timeout=30)


if __name__ == "__main__":
    main()
