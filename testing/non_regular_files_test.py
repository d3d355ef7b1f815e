"""Every program, facing something other than a regular file where it reads
one, goes on with its defaults or refuses the file: it never blocks in open()
on a FIFO, never reads a device without end, never trips on a directory.

One case per program x file x kind; each run must end (or its window come
up and answer) well within HANG_LIMIT seconds. A hang shows as the limit
running out, not as a slow test.
"""

import os
import pathlib
import socket
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import suite_support as ss  # noqa: E402

# Far below any hang, far above a sanitizer build's start-up on a loaded machine.
HANG_LIMIT = 10.0
KINDS = ("fifo", "zero", "dir")


def plant(path, kind):
    """Puts a FIFO, a symlink to /dev/zero or a directory where a file belongs."""
    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "zero":
        path.symlink_to("/dev/zero")
    else:
        path.mkdir()


class Veylad(ss.SuiteCase):
    def tree(self):
        w = self.world(fakes=("dunstify", "paplay", "veyla"))
        cfg, data, run = w.path("veyla-config"), w.path("veyla-data"), w.path("veyla-run")
        for d in (cfg, data, run):
            os.makedirs(d, mode=0o700)
        w.env.update({"VEYLA_CONFIG_DIR": cfg, "VEYLA_DATA_DIR": data, "VEYLA_RUNTIME_DIR": run,
                      "LC_ALL": "C", "TZ": "UTC0"})
        return w, cfg, data, run

    def ping(self, run):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.settimeout(HANG_LIMIT)
            s.connect(os.path.join(run, "veylad.sock"))
            s.sendall(b"PING\n")
            s.shutdown(socket.SHUT_WR)
            return s.recv(16) == b"PONG\n"
        except OSError:
            return False
        finally:
            s.close()

    def test_config_on_the_command_line(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                w, cfg, _, _ = self.tree()
                plant(os.path.join(cfg, "config.ini"), kind)
                r = w.run([ss.ARGS.veylad, "--help"], timeout=HANG_LIMIT)
                self.assertEqual(r.returncode, 0, r.stderr)

    def test_files_read_by_the_running_daemon(self):
        # Planted before the start (read at start-up) and swapped in while it runs (reload).
        for name in ("config.ini", "calendar.ics"):
            for kind in KINDS:
                for when in ("start", "reload"):
                    with self.subTest(file=name, kind=kind, when=when):
                        w, cfg, data, run = self.tree()
                        target = os.path.join(cfg if name == "config.ini" else data, name)
                        if when == "start":
                            plant(target, kind)
                        else:
                            w.write(target, "" if name == "config.ini" else
                                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n")
                        daemon = w.start([ss.ARGS.veylad, "-f"], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
                        ss.wait_for(lambda: self.ping(run) or daemon.poll() is not None,
                                    HANG_LIMIT, what="daemon start")
                        self.assertIsNone(daemon.poll())
                        if when == "reload":
                            # Swapped in by rename, as an editor saves, so the watch sees it.
                            staged = target + ".new"
                            plant(staged, kind)
                            if kind == "dir":
                                os.unlink(target)  # rename puts a directory only where none stands
                            os.rename(staged, target)
                            time.sleep(0.5)
                        self.assertTrue(self.ping(run), "daemon stopped answering")
                        r = w.run([ss.ARGS.veylad, "--stop"], timeout=HANG_LIMIT)
                        self.assertEqual(r.returncode, 0, r.stderr)
                        daemon.wait(HANG_LIMIT)


class Kbd(ss.SuiteCase):
    FAKES = ("setxkbmap", "fcitx5", "fcitx5-remote", "dbus-update-activation-environment", "systemctl")
    EVERY_START = ("--status", "--toggle", "--apply")

    def test_files_read_by_the_command_line(self):
        # Each file with the commands that read it: every start reads keyboard.conf, the
        # locale and the catalogue's sources; --apply rewrites the fcitx5 files from their text.
        files = {
            "keyboard.conf": (("config", "orven", "keyboard.conf"), self.EVERY_START),
            "locale.conf": (("config", "orven", "locale.conf"), ("--status",)),
            "input method": (("data", "fcitx5", "inputmethod", "planted.conf"), ("--status",)),
            "system input method": (("sysroot", "usr", "share", "fcitx5", "inputmethod", "planted.conf"),
                                    ("--status",)),
            "rules list": (("sysroot", "usr", "share", "X11", "xkb", "rules", "evdev.lst"), ("--status",)),
            "fcitx5 profile": (("config", "fcitx5", "profile"), ("--apply",)),
            "fcitx5 config": (("config", "fcitx5", "config"), ("--apply",)),
            "fcitx5 xcb.conf": (("config", "fcitx5", "conf", "xcb.conf"), ("--apply",)),
        }
        for label, (parts, commands) in files.items():
            for kind in KINDS:
                for command in commands:
                    with self.subTest(file=label, kind=kind, command=command):
                        w = self.world(fakes=self.FAKES)
                        w.env["ORVEN_KBD_TEST_ROOT"] = w.path("sysroot")
                        if label != "keyboard.conf":
                            w.write("config/orven/keyboard.conf", "LAYOUTS=us,de\n")
                        plant(w.path(*parts), kind)
                        r = w.run([ss.ARGS.kbd, command], timeout=HANG_LIMIT)
                        if label.startswith("fcitx5") and (label != "fcitx5 profile" or kind != "fifo"):
                            # A fcitx5 file --apply cannot read, or cannot replace (a directory, or a
                            # link to a device, which is not followed either), is kept and named.
                            self.assertEqual(r.returncode, 1, r.stderr)
                            self.assertIn(w.path(*parts) + ":", r.stderr)
                        else:
                            self.assertEqual(r.returncode, 0, r.stderr)
                        if kind == "zero":
                            self.assertEqual(os.readlink(w.path(*parts)), "/dev/zero")
                        # The list is the file's, or the default where keyboard.conf is bad.
                        r = w.run([ss.ARGS.kbd, "--status"], timeout=HANG_LIMIT)
                        want = " layouts=us\n" if label == "keyboard.conf" else " layouts=us,de\n"
                        self.assertTrue(r.stdout.endswith(want), r.stdout)


class Windows(ss.SuiteCase):
    """The desktop programs come up with their defaults when a file they read at start is bad."""

    def check_window_comes_up(self, argv, cls, w):
        xs = self.xsession()
        app = xs.launch(argv, env=w.env)
        xs.wait_window(cls=cls, timeout=HANG_LIMIT)
        self.assertTrue(app.running())
        app.stop()

    def test_quav(self):
        cases = {
            "state": lambda w: (w.path("data", "orven", "quav", "state.tsv"), []),
            "library program": lambda w: (w.path("data", "orven", "quav", "planted.rpn"), []),
            "program argument": lambda w: (w.path("program.rpn"), [w.path("program.rpn")]),
        }
        for label, where in cases.items():
            for kind in KINDS:
                with self.subTest(file=label, kind=kind):
                    w = self.world(fakes=("xclip", "xsel"))
                    path, args = where(w)
                    plant(path, kind)
                    self.check_window_comes_up([ss.ARGS.quav] + args, "orven-quav", w)

    def test_tobra(self):
        for kind in KINDS:
            with self.subTest(file="vault", kind=kind):
                w = self.world(fakes=("xclip", "xsel", "orven-checkpw"))
                plant(w.path("data", "orven", "tobra", "vault.enc"), kind)
                self.check_window_comes_up([ss.ARGS.tobra], "orven-tobra", w)

    def test_tobra_import(self):
        # The file dialog lists what it finds in HOME, FIFOs too; the reply picks one.
        key = "Import-Test-Key"
        for kind in KINDS:
            with self.subTest(file="import", kind=kind):
                w = self.world(fakes=("xclip", "xsel"))
                w.fake("orven-checkpw", "exit 1")  # never the login password
                picked = w.path("home", "codes.txt")
                plant(picked, kind)
                w.env["TOVUI_FILE_DIALOG_REPLY"] = picked
                xs = self.xsession()
                app = xs.launch([ss.ARGS.tobra], env=w.env)
                wid = xs.wait_window(cls="orven-tobra", timeout=HANG_LIMIT)
                xs.xdotool("windowfocus", "--sync", wid, check=False)
                for _ in range(2):
                    xs.type(key)
                    xs.key("Return")
                w.toolkit_log.wait_toast("Encrypted vault created")
                xs.key("ctrl+o")
                w.toolkit_log.wait_toast("Failed to read file", timeout=HANG_LIMIT)
                xs.key("ctrl+q")
                self.assertEqual(app.wait(timeout=HANG_LIMIT), 0)


if __name__ == "__main__":
    ss.main("veylad", "kbd", "quav", "tobra")
