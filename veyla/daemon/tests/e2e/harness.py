"""Runs the built veylad as a user would, inside a private tree: its own
configuration, data, runtime and home directories, LC_ALL=C, and a PATH
whose first directory holds fakes (dunstify, an audio player, veyla) that
log their argument vectors, followed by a directory with only the system
tools the daemon's children need (sh, sleep). No real notifier or player is
ever reached."""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

FAKES = ("dunstify", "paplay", "veyla")
SYSTEM_TOOLS = ("sh", "sleep")
SETPRIV = shutil.which("setpriv") or "/usr/bin/setpriv"


def wait_for(cond, timeout=20.0, step=0.02, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = cond()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(step)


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


class Tree:
    """One private installation: directories, fakes, environment."""

    def __init__(self, veylad, fake_cmd, owner=None):
        self.veylad = veylad
        self.tmp = tempfile.TemporaryDirectory(prefix="veylad-e2e-", ignore_cleanup_errors=True)
        self.root = self.tmp.name
        os.chmod(self.root, 0o755)
        d = lambda *p: os.path.join(self.root, *p)
        self.cfg, self.data, self.run, self.home = d("cfg"), d("data"), d("run"), d("home")
        self.fake, self.sysbin, self.cwd = d("fake"), d("sysbin"), d("cwd")
        for p in (self.cfg, self.data, self.run, self.home, self.fake, self.sysbin, self.cwd):
            os.makedirs(p)
        for name in FAKES:
            os.symlink(fake_cmd, os.path.join(self.fake, name))
        for tool in SYSTEM_TOOLS:
            for base in ("/usr/bin", "/bin"):
                if os.access(os.path.join(base, tool), os.X_OK):
                    os.symlink(os.path.join(base, tool), os.path.join(self.sysbin, tool))
                    break
        os.makedirs(os.path.join(self.cwd, "data"))
        with open(os.path.join(self.cwd, "data", "veyla.png"), "wb") as f:
            f.write(b"\x89PNG")
        self.env = {
            "HOME": self.home, "LC_ALL": "C", "PATH": self.fake + ":" + self.sysbin,
            "VEYLA_CONFIG_DIR": self.cfg, "VEYLA_DATA_DIR": self.data, "VEYLA_RUNTIME_DIR": self.run,
            "VEYLA_FAKE_DIR": self.fake, "TZ": "UTC0",
        }
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                self.env[key] = os.environ[key]
        if owner is not None:
            for dirpath, dirnames, filenames in os.walk(self.root):
                for name in dirnames + filenames:
                    os.lchown(os.path.join(dirpath, name), owner, owner)
            os.chown(self.root, owner, owner)
        self.procs = []

    # ---- files
    def path(self, *p):
        return os.path.join(self.root, *p)

    def sock(self):
        return os.path.join(self.run, "veylad.sock")

    def write(self, path, text, mode="w"):
        tmp = path + ".writing"
        with open(tmp, mode) as f:
            f.write(text)
        os.rename(tmp, path)

    def config(self, **settings):
        text = "".join(f"{k} = {v}\n" for k, v in settings.items())
        self.write(os.path.join(self.cfg, "config.ini"), text)

    def calendar(self, *events):
        self.write(os.path.join(self.data, "calendar.ics"), vcalendar(*events))

    def runs(self, name):
        try:
            with open(os.path.join(self.fake, name + ".log"), encoding="utf-8", errors="replace") as f:
                return [record.lstrip("\n").split("\x1f") for record in f.read().split("\x1e")
                        if record.strip("\n")]
        except FileNotFoundError:
            return []

    def popups(self):
        return [r for r in self.runs("dunstify") if "-p" in r]

    def set_mode(self, name, mode):
        with open(os.path.join(self.fake, name + ".mode"), "w") as f:
            f.write(mode + "\n")

    def answer_popup(self, action, status=0, exit_delay_ms=0):
        self.write(os.path.join(self.fake, "dunstify.action"), f"{action}\n{status}\n{exit_delay_ms}\n")

    # ---- processes
    def start(self, *args, tz=None, wait=True, preexec_fn=None, user=None):
        env = dict(self.env)
        if tz:
            env["TZ"] = tz
        cmd = [self.veylad] + list(args or ["-f"])
        if user is not None:
            cmd = [SETPRIV, f"--reuid={user}", f"--regid={user}", "--clear-groups"] + cmd
        p = subprocess.Popen(cmd, env=env, cwd=self.cwd, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=preexec_fn)
        self.procs.append(p)
        if wait:
            wait_for(lambda: self.ping() or p.poll() is not None, 60, what="daemon start")
            assert p.poll() is None, f"daemon ended: {p.returncode} {p.stderr.read()}"
        return p

    def cli(self, *args, tz=None, user=None, timeout=60):
        env = dict(self.env)
        if tz:
            env["TZ"] = tz
        cmd = [self.veylad] + list(args)
        if user is not None:
            cmd = [SETPRIV, f"--reuid={user}", f"--regid={user}", "--clear-groups"] + cmd
        return subprocess.run(cmd, env=env, cwd=self.cwd, capture_output=True, text=True, timeout=timeout)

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
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                cwd = os.readlink(f"/proc/{entry}/cwd")
            except OSError:
                continue
            if cwd == self.root or cwd.startswith(self.root + "/"):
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
        self.tmp.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def run_cases(cases):
    """Runs the named test functions, reporting each; exits 1 on failure."""
    failed = []
    names = sys.argv[3:] or [c.__name__ for c in cases]
    for case in cases:
        if case.__name__ not in names:
            continue
        t0 = time.monotonic()
        try:
            case()
            print(f"ok   {case.__name__} ({time.monotonic() - t0:.1f} s)", flush=True)
        except Exception as e:  # noqa: BLE001 - every failure is reported
            import traceback
            traceback.print_exc()
            print(f"FAIL {case.__name__}: {e}", flush=True)
            failed.append(case.__name__)
    if failed:
        print("failed: " + ", ".join(failed))
        sys.exit(1)


VEYLAD = sys.argv[1] if len(sys.argv) > 1 else None
FAKE_CMD = sys.argv[2] if len(sys.argv) > 2 else None


def tree(owner=None):
    return Tree(VEYLAD, FAKE_CMD, owner)
