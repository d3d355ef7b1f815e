"""What the end-to-end tests of veylad add to the suite's test support: a
world set up for the daemon, calendar builders, the socket requests, and the
fakes it runs. Each test runs the built veylad as a user would, with its own
configuration, data, runtime and home directories, LC_ALL=C, and a PATH of
fakes (dunstify, an audio player, veyla) and the only system tools the
daemon's children need (sh, sleep). No real notifier or player is reached.

The fakes log their calls to the world's call log and then act as files in
the world's fake-state folder ask (`set_mode`, `answer_popup`, `fake_file`):
  players:  mode "sleep" (default), "quick" (exit 0) or "fail" (exit 1)
  dunstify: with -p prints the id from dunstify.id (default 42), then waits
            for dunstify.action (action, exit status, and milliseconds
            between closing its output and exiting, a line each), prints the
            action and exits; mode "hang-closed" closes its output after the
            id and keeps running, mode "endless" prints lines without end;
            -C and the runs without -p exit at once.
Every fake appends its process id to <name>.pids there.
"""

import os
import pathlib
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[4] / "testing"))
import suite_support as ss  # noqa: E402

wait_for = ss.wait_for
fill_up = ss.fill_up
files_below = ss.files_below
PLAYERS = ("paplay",)
SYSTEM_TOOLS = ("sh", "sleep")
SETPRIV = shutil.which("setpriv") or "/usr/bin/setpriv"
# By path: the fakes' own helpers need not be on the daemon's PATH.
SLEEP = shutil.which("sleep", path="/usr/bin:/bin")
RM = shutil.which("rm", path="/usr/bin:/bin")

FAKE_PROLOGUE = """state={state}
name=${{0##*/}}
echo $$ >> "$state/$name.pids"
mode=
[ -f "$state/$name.mode" ] && read -r mode < "$state/$name.mode"
"""

PLAYER_SCRIPT = """case $mode in
  quick) exit 0 ;;
  fail) exit 1 ;;
esac
exec {sleep} 60
"""

DUNSTIFY_SCRIPT = """popup=
for a in "$@"; do
  case $a in
    -C) exit 0 ;;
    -p) popup=1 ;;
  esac
done
[ -n "$popup" ] || exit 0
id=
[ -f "$state/dunstify.id" ] && read -r id < "$state/dunstify.id"
printf '%s\\n' "${{id:-42}}"
case $mode in
  hang-closed) exec >&- {sleep} 120 ;;
  endless)
    line={line}
    while :; do printf '%s\\n' "$line" || exit 1; done ;;
esac
i=0
while [ $i -lt 6000 ]; do
  if [ -f "$state/dunstify.action" ]; then
    {{ read -r action; read -r status; read -r delay; }} < "$state/dunstify.action"
    {rm} -f "$state/dunstify.action"
    [ -n "$action" ] && printf '%s\\n' "$action"
    delay=${{delay:-0}}
    if [ "$delay" -gt 0 ]; then
      exec >&-
      {sleep} "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
    fi
    exit "${{status:-0}}"
  fi
  {sleep} 0.02
  i=$((i + 1))
done
exit 0
"""


def ics_escape(text):
    return text.replace("\\", "\\\\").replace(",", "\\,").replace(";", "\\;").replace("\n", "\\n")


def tz_for(fire_epoch):
    """A POSIX TZ whose offset has seconds, chosen so that fire_epoch falls
    on a local minute boundary; returns (TZ, local struct_time of it)."""
    off = fire_epoch % 60
    return f"VLA+0:00:{off:02d}", time.gmtime(fire_epoch - off)


def local_of(epoch, tz):
    off = int(tz.rsplit(":", 1)[1])
    return time.gmtime(epoch - off)


def vevent(uid, summary, start, lead=0, location="", all_day=False, sound=None, extra=""):
    lines = ["BEGIN:VEVENT", "UID:" + uid, "SUMMARY:" + ics_escape(summary)]
    if all_day:
        lines.append("DTSTART;VALUE=DATE:" + time.strftime("%Y%m%d", start))
    else:
        lines.append("DTSTART:" + time.strftime("%Y%m%dT%H%M00", start))
    if location:
        lines.append("LOCATION:" + ics_escape(location))
    if sound is not None:
        lines.append("X-VEYLA-SOUND:" + ics_escape(sound))
    if lead is None:
        lines.append("X-VEYLA-REMINDER:NONE")
    else:
        lines += ["BEGIN:VALARM", "ACTION:DISPLAY", f"TRIGGER:-PT{lead}M", "END:VALARM"]
    if extra:
        lines.append(extra)
    lines.append("END:VEVENT")
    return "\r\n".join(lines) + "\r\n"


def vcalendar(*events):
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + "".join(events) + "END:VCALENDAR\r\n"


class VeyladWorld(ss.World):
    """A world for veylad: its directories (VEYLA_CONFIG_DIR is the world's
    config, VEYLA_DATA_DIR its data, VEYLA_RUNTIME_DIR its runtime), a
    working directory `cwd` with the icon the popups name, and the fakes.
    With owner, the whole tree belongs to that user."""

    def __init__(self, veylad, owner=None):
        super().__init__(prefix="veylad-e2e-", isolated=True, tools=SYSTEM_TOOLS)
        self.veylad = veylad
        self.cwd = self.path("cwd")
        self.fake_state = self.path("fake-state")
        os.makedirs(self.fake_state)
        self.write("cwd/data/veyla.png", b"\x89PNG")
        prologue = FAKE_PROLOGUE.format(state=shlex.quote(self.fake_state))
        for name in PLAYERS:
            self.fake(name, prologue + PLAYER_SCRIPT.format(sleep=SLEEP))
        self.fake("veyla", prologue)
        self.fake("dunstify", prologue + DUNSTIFY_SCRIPT.format(sleep=SLEEP, rm=RM, line="x" * 4095))
        self.env.update({
            "LC_ALL": "C", "TZ": "UTC0", "VEYLA_CONFIG_DIR": str(self.config),
            "VEYLA_DATA_DIR": str(self.data), "VEYLA_RUNTIME_DIR": str(self.runtime),
        })
        if owner is not None:
            os.chmod(self.root, 0o755)
            for dirpath, dirnames, filenames in os.walk(self.root):
                for name in dirnames + filenames:
                    os.lchown(os.path.join(dirpath, name), owner, owner)
            os.chown(self.root, owner, owner)
        self.procs = []
        # The runtime directory as the world reaches it; another mount
        # namespace's one through its root (start_on_small_runtime).
        self.runtime_view = str(self.runtime)

    # ---- files
    def sock(self):
        return os.path.join(self.runtime_view, "veylad.sock")

    def replace(self, path, data):
        """Writes a file whole under a temporary name and renames it into place."""
        tmp = str(path) + ".writing"
        with open(tmp, "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)
        os.rename(tmp, path)

    def write_config(self, **settings):
        self.replace(os.path.join(self.config, "config.ini"), "".join(f"{k} = {v}\n" for k, v in settings.items()))

    def calendar(self, *events):
        self.replace(os.path.join(self.data, "calendar.ics"), vcalendar(*events))

    # ---- fakes
    def fake_file(self, name):
        """A file of the fakes' state: <name>.mode, <name>.pids, dunstify.id, dunstify.action."""
        return os.path.join(self.fake_state, name)

    def runs(self, name):
        """The arguments of each run of the fake `name`."""
        return [c.args for c in self.calls(name)]

    def popups(self):
        """The popup tool's runs that show a popup, each its words with the name first."""
        return [[c.name] + c.args for c in self.calls("dunstify") if "-p" in c.args]

    def set_mode(self, name, mode):
        with open(self.fake_file(name + ".mode"), "w") as f:
            f.write(mode + "\n")

    def answer_popup(self, action, status=0, exit_delay_ms=0):
        self.replace(self.fake_file("dunstify.action"), f"{action}\n{status}\n{exit_delay_ms}\n")

    def first_pid(self, name):
        """The process id of the first run of the fake `name`, or None."""
        try:
            return int(open(self.fake_file(name + ".pids")).read().split()[0])
        except (OSError, IndexError, ValueError):
            return None

    # ---- the daemon
    def _command(self, args, user):
        cmd = [self.veylad] + list(args)
        if user is not None:
            cmd = [SETPRIV, f"--reuid={user}", f"--regid={user}", "--clear-groups"] + cmd
        return cmd

    def start_daemon(self, *args, tz=None, wait=True, preexec_fn=None, user=None):
        env = ss.with_env(self.env, {"TZ": tz} if tz else None)
        p = subprocess.Popen(self._command(args or ["-f"], user), env=env, cwd=self.cwd, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=preexec_fn)
        self.procs.append(p)
        if wait:
            wait_for(lambda: self.ping() or p.poll() is not None, 60, what="daemon start")
            assert p.poll() is None, f"daemon ended: {p.returncode} {p.stderr.read()}"
        return p

    def start_on_small_runtime(self, files):
        """The daemon in a mount namespace of its own, on a 64 KiB tmpfs runtime
        directory that holds `files` and has room to start. The world reaches
        that directory, socket and all, as `runtime_view` from then on. Returns
        the process and the folder that receives what the tmpfs held once the
        daemon has ended."""
        command, after = self.on_full_disk(self.runtime, files, [self.veylad, "-f"], full=False)
        p = subprocess.Popen(command, env=self.env, cwd=self.cwd, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(p)
        # unshare runs the shell that holds the tmpfs in its own place.
        self.runtime_view = f"/proc/{p.pid}/root{self.runtime}"
        wait_for(lambda: self.ping() or p.poll() is not None, 60, what="daemon start")
        assert p.poll() is None, f"daemon ended: {p.returncode} {p.stderr.read()}"
        return p, after

    def cli(self, *args, tz=None, user=None, timeout=60):
        env = ss.with_env(self.env, {"TZ": tz} if tz else None)
        if self.runtime_view != str(self.runtime):
            env["VEYLA_RUNTIME_DIR"] = self.runtime_view
        return subprocess.run(self._command(args, user), env=env, cwd=self.cwd, capture_output=True, text=True,
                              timeout=timeout)

    def request(self, data, timeout=10.0, shut=True, path=None):
        """Sends raw bytes on one connection and returns all the reply bytes."""
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.connect(path or self.sock())
            s.settimeout(timeout)
            if data:
                s.sendall(data if isinstance(data, bytes) else data.encode())
            if shut:
                s.shutdown(socket.SHUT_WR)
            out = b""
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    return out
                out += chunk
        finally:
            s.close()

    def ping(self):
        try:
            return self.request("PING\n", timeout=5) == b"PONG\n"
        except OSError:
            return False

    def status(self):
        reply = self.request("STATUS\n").decode()
        return dict(line.split("=", 1) for line in reply.splitlines())

    def stop(self, p, sig=signal.SIGTERM, timeout=60):
        if p.poll() is None:
            p.send_signal(sig)
        p.wait(timeout=timeout)
        return p.returncode

    def own_processes(self):
        """Processes working in this tree: the daemon never changes
        directory, so its detached grandchildren and the fakes are found by
        their working directory."""
        root = str(self.root)
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                cwd = os.readlink(f"/proc/{entry}/cwd")
            except OSError:
                continue
            if cwd == root or cwd.startswith(root + "/"):
                found.append(int(entry))
        return found

    def close(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
            for stream in (p.stdout, p.stderr):
                if stream:
                    stream.close()
        for pid in self.own_processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        super().close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def memory_kib(pid, field="VmRSS"):
    """A memory figure of a running process from /proc (VmRSS now, VmHWM its peak), in KiB."""
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith(field + ":"))


def tree(owner=None):
    return VeyladWorld(ss.ARGS.veylad, owner)


def test_case(module_globals):
    """A test case class, E2E, with a method for every module-level test_
    function of a test script, for suite_support's runner."""
    cls = type("E2E", (ss.SuiteCase,), {})
    for name, fn in list(module_globals.items()):
        if name.startswith("test_") and callable(fn):
            setattr(cls, name, lambda self, fn=fn: fn())
    return cls


def main(module_globals):
    module_globals["E2E"] = test_case(module_globals)
    ss.main("veylad")

