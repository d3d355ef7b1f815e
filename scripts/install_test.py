#!/usr/bin/env python3
"""Installs a built tree into a temporary folder and checks what landed.

    install_test.py CMAKE BUILD_DIR

Runs the install step with DESTDIR, so nothing reaches the real prefix, then
checks that every program the tree built is installed with the files it
looks for beside itself. Installed again under a prefix of its own, the
calculator lists the sample programs installed with it (in its own Xvfb).
"""
import os
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "testing"))
import suite_support as ss  # noqa: E402

PROGRAMS = ["vesk", "veskc", "veylad", "orven-quav", "orven-tobra", "orven-kbd"]
PREFIX = "/usr/local"
SAMPLE_TITLES = {"Hypotenuse", "Line fit", "Sum 1 to 10"}


def install(cmake, build, prefix, env=None):
    """cmake --install of the tree under prefix; the failure's output, or None."""
    result = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                            env=dict(os.environ, **(env or {})), capture_output=True, text=True)
    return None if result.returncode == 0 else result.stdout + result.stderr + "install failed"


def run_installed_quav(quav):
    """Runs `quav` with a private home, no ORVEN_PREFIX and a working
    directory without data/: the texts of its Files pane, and the program
    path its state file keeps after a click on the first sample listed."""
    world = ss.World(prefix="install-quav-")
    try:
        text_log = world.path("text.log")
        env = dict(world.env, TOVUI_TEXT_LOG=text_log)
        with ss.XSession() as xs:
            app = xs.launch([quav], env=env, png=world.path("files.png"), cwd=world.root)
            wid = xs.wait_window(cls="orven-quav")
            xs.screenshot(app)
            xs.key("ctrl+3")
            xs.settle(app)
            ss.keep_screenshot(app.png, "installed-quav-files")
            texts = ss.wait_for(lambda: ss.last_text_frame(text_log), what="text log").texts
            rows = [t.box for t in texts if t.text == "Hypotenuse"]
            if rows:
                x, y, w, h = rows[0]
                xs.click(x + w // 2, y + h // 2, wid=wid)
                xs.settle(app)
            xs.key("ctrl+q")
            app.wait(timeout=60)
        state = world.data / "orven" / "quav" / "state.tsv"
        mode = [line.split("\t") for line in state.read_text().splitlines() if line.startswith("MODE\t")]
        return {t.text for t in texts}, mode[0][6] if mode and len(mode[0]) > 6 else ""
    finally:
        world.close()


def main():
    cmake, build = sys.argv[1], sys.argv[2]
    problems = []
    with tempfile.TemporaryDirectory() as dest:
        failed = install(cmake, build, PREFIX, {"DESTDIR": dest})
        if failed:
            print(failed)
            return 1
        root = dest + PREFIX
        built = [p for p in PROGRAMS if os.path.exists(os.path.join(build, "bin", p))]
        for program in built:
            path = os.path.join(root, "bin", program)
            if not os.access(path, os.X_OK):
                problems.append(f"{path}: not installed")
        if "vesk" in built:
            share = os.path.join(root, "share", "vesk")
            for name in ["vesk_manual.md", "vesk_agentic_manual.md", "examples/hello.vsk"]:
                if not os.path.isfile(os.path.join(share, name)):
                    problems.append(f"{share}/{name}: not installed")
            if not os.path.isdir(os.path.join(share, "libs")):
                problems.append(f"{share}/libs: not installed")
            # The installed program finds its manual beside itself.
            help_text = subprocess.run([os.path.join(root, "bin", "vesk"), "--help"],
                                       capture_output=True, text=True, timeout=60).stdout
            if os.path.join(share, "vesk_manual.md") not in help_text:
                problems.append("vesk --help does not name the installed manual:\n" + help_text)
        if "orven-quav" in built:
            samples = os.path.join(root, "share", "orven", "quav")
            found = os.listdir(samples) if os.path.isdir(samples) else []
            if not any(name.endswith(".rpn") for name in found):
                problems.append(f"{samples}: no sample programs")
            # Under a prefix of its own the program finds its samples there.
            elsewhere = os.path.join(dest, "elsewhere")
            failed = install(cmake, build, elsewhere)
            if failed:
                problems.append(failed)
            else:
                quav = os.path.join(elsewhere, "bin", "orven-quav")
                shown, loaded = run_installed_quav(quav)
                if not SAMPLE_TITLES <= shown:
                    empty = " (No .rpn programs found)" if "No .rpn programs found" in shown else ""
                    problems.append(f"{quav} lists {sorted(shown & SAMPLE_TITLES)} of the installed samples "
                                    f"{sorted(SAMPLE_TITLES)}{empty}")
                want = os.path.join(elsewhere, "share", "orven", "quav", "hypotenuse.rpn")
                if loaded != want:
                    problems.append(f"{quav} loaded {loaded!r}, not {want!r}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
