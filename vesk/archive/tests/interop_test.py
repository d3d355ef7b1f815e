#!/usr/bin/env python3
"""Interoperability of the archive library with Python's zipfile and zlib
and with unzip, through the zip_tool driver given as the first argument.

Checks that archives the library writes pass `unzip -t` and
zipfile.testzip() with the same member bytes, and that archives and raw
DEFLATE streams written by Python are read back exactly, also when the
archive is appended to an executable with either offset style.

    interop_test.py --zip_tool PATH [Class]"""

import io
import os
import pathlib
import random
import sys
import zipfile
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "testing"))
import suite_support as ss  # noqa: E402


class InteropCase(ss.SuiteCase):
    def setUp(self):
        self.w = self.world()
        self.tmp = self.w.path("scratch")
        os.mkdir(self.tmp)

    def tool(self, *args):
        return self.w.run([ss.ARGS.zip_tool, *args], text=False)

    def check(self, cond, what):
        with self.subTest(what):
            self.assertTrue(cond, what)


def parse_dump(out):
    text = out.decode()
    if text == "none\n":
        return None
    members = []
    for line in text.splitlines():
        name, _, data = line.partition("\t")
        members.append((name, bytes.fromhex(data)))
    return members


def corpus():
    rng = random.Random(1)
    words = [b"define ", b"word ", b"loop ", b"[ ", b"] ", b"dup ", b"swap ", b"\n", b"0x1F "]
    text = b"".join(rng.choice(words) for _ in range(40000))
    noise = bytes(rng.getrandbits(8) for _ in range(50000))
    return {
        "empty.txt": b"",
        "one.bin": b"A",
        "text/words.vsk": text,
        "noise.bin": noise,
        "zeros.bin": bytes(200000),
        "mixed/far.bin": noise[:40000] + text[:1000] + noise[:40000],
        "self.bin": open(ss.ARGS.zip_tool, "rb").read()[:300000],
    }


class Writer(InteropCase):
    def test_writer_output(self):
        tmp = self.tmp
        members = corpus()
        args = []
        for i, (name, data) in enumerate(members.items()):
            path = os.path.join(tmp, f"in{i}")
            with open(path, "wb") as f:
                f.write(data)
            args += [name, path]
        out = os.path.join(tmp, "ours.zip")
        r = self.tool("write", out, *args)
        self.check(r.returncode == 0, f"zip_tool write: {r.stderr!r}")
        u = self.w.run(["unzip", "-t", out], text=False)
        self.check(u.returncode == 0, f"unzip -t on our archive: {u.stdout!r} {u.stderr!r}")
        with zipfile.ZipFile(out) as z:
            self.check(z.testzip() is None, "zipfile.testzip on our archive")
            self.check(z.namelist() == list(members), f"names {z.namelist()}")
            for name, data in members.items():
                self.check(z.read(name) == data, f"zipfile reads {name}")
            methods = {i.filename: i.compress_type for i in z.infolist()}
            self.check(methods["zeros.bin"] == zipfile.ZIP_DEFLATED, "zeros deflated")
            self.check(methods["noise.bin"] == zipfile.ZIP_STORED, "noise stored")
        # Our own reader agrees, also for the archive appended to an executable.
        exe = os.path.join(tmp, "bundled")
        with open(exe, "wb") as f:
            f.write(open(ss.ARGS.zip_tool, "rb").read() + open(out, "rb").read())
        for mode, path in (("read", out), ("appended", exe)):
            got = parse_dump(self.tool(mode, path).stdout)
            self.check(got == list(members.items()), f"{mode} of our archive")
        # Our deflate output is a valid stream for zlib.
        for name, data in members.items():
            src = os.path.join(tmp, "d.in")
            dst = os.path.join(tmp, "d.out")
            with open(src, "wb") as f:
                f.write(data)
            self.tool("deflate", src, dst)
            self.check(zlib.decompress(open(dst, "rb").read(), -15) == data, f"zlib inflates our {name}")


class Unseekable(io.RawIOBase):
    """A write-only stream without tell(): zipfile then writes data descriptors."""

    def __init__(self):
        self.buf = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.buf += b
        return len(b)


def python_archives(check):
    members = corpus()
    out = {}
    for label, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
        for level in ((1, 6, 9) if method == zipfile.ZIP_DEFLATED else (None,)):
            bio = io.BytesIO()
            with zipfile.ZipFile(bio, "w", method, compresslevel=level) as z:
                for name, data in members.items():
                    z.writestr(name, data)
                z.writestr("dir/", b"")
                z.comment = b"made by python, with PK\x05\x06 inside"
            out[f"{label}{level or ''}"] = bio.getvalue()
    stream = Unseekable()
    with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members.items():
            with z.open(name, "w") as f:
                f.write(data)
    out["descriptors"] = bytes(stream.buf)
    check(out["descriptors"][6] & 8 == 8, "python wrote data descriptors")
    out["empty"] = zipfile_empty()
    return members, out


def zipfile_empty():
    bio = io.BytesIO()
    zipfile.ZipFile(bio, "w").close()
    return bio.getvalue()


class PythonArchives(InteropCase):
    def test_python_archives(self):
        tmp = self.tmp
        members, archives = python_archives(self.check)
        want = list(members.items())
        for label, blob in archives.items():
            expect = [] if label == "empty" else want
            path = os.path.join(tmp, label + ".zip")
            with open(path, "wb") as f:
                f.write(blob)
            got = parse_dump(self.tool("read", path).stdout)
            self.check(got == expect, f"read of python archive {label}")
            # Relative offsets: the archive's bytes appended unchanged.
            exe = os.path.join(tmp, label + ".rel")
            with open(exe, "wb") as f:
                f.write(open(ss.ARGS.zip_tool, "rb").read() + blob)
            self.check(parse_dump(self.tool("appended", exe).stdout) == expect,
                       f"appended (relative) {label}")
        # Absolute offsets: zipfile in append mode on an executable's bytes
        # writes offsets that count from the start of the file. The tool's own
        # code holds the end-record signature; defused, or zipfile would take a
        # copy of it for an archive whenever the constant lands near its end.
        prefix = open(ss.ARGS.zip_tool, "rb").read().replace(b"PK\x05\x06", b"PK\x05\x00")
        for method in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
            exe = os.path.join(tmp, f"abs{method}")
            with open(exe, "wb") as f:
                f.write(prefix)
            with zipfile.ZipFile(exe, "a", method) as z:
                for name, data in members.items():
                    z.writestr(name, data)
            with open(exe, "rb") as f:
                blob = f.read()
            cd_offset = int.from_bytes(blob[-6:-2], "little")
            self.check(cd_offset > len(prefix), "absolute offsets were written")
            self.check(parse_dump(self.tool("appended", exe).stdout) == want,
                       f"appended (absolute) method {method}")
            self.check(parse_dump(self.tool("read", exe).stdout) == want,
                       f"read (absolute) method {method}")
        # No archive at all.
        self.check(parse_dump(self.tool("appended", ss.ARGS.zip_tool).stdout) is None,
                   "plain executable has no archive")


def zlib_cases(files):
    """Every file at the levels 0, 1, 6 and 9; the unusual strategies only on
    the file whose matches exercise them most, to keep process starts few."""
    for name, data in files.items():
        strategies = (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FIXED)
        if name == "text/words.vsk":
            strategies += (zlib.Z_HUFFMAN_ONLY, zlib.Z_RLE)
        for level in (0, 1, 6, 9):
            for strategy in strategies:
                if level == 0 and strategy != zlib.Z_DEFAULT_STRATEGY:
                    continue
                yield name, data, level, strategy


class ZlibStreams(InteropCase):
    def test_zlib_streams(self):
        tmp = self.tmp
        files = corpus()
        for name, data, level, strategy in zlib_cases(files):
            c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
            stream = c.compress(data) + c.flush()
            src = os.path.join(tmp, "z.in")
            dst = os.path.join(tmp, "z.out")
            with open(src, "wb") as f:
                f.write(stream)
            r = self.tool("inflate", src, dst)
            ok = r.returncode == 0 and open(dst, "rb").read() == data
            self.check(ok, f"inflate zlib level {level} strategy {strategy} of {name}: {r.stderr!r}")
        # A stream that uses sync flushes (empty stored blocks between blocks).
        c = zlib.compressobj(6, zlib.DEFLATED, -15)
        data = files["text/words.vsk"]
        stream = c.compress(data[:5000]) + c.flush(zlib.Z_SYNC_FLUSH) + c.compress(data[5000:]) + c.flush()
        src = os.path.join(tmp, "sync.in")
        with open(src, "wb") as f:
            f.write(stream)
        self.tool("inflate", src, os.path.join(tmp, "sync.out"))
        self.check(open(os.path.join(tmp, "sync.out"), "rb").read() == data, "inflate with sync flush")


if __name__ == "__main__":
    ss.main("zip_tool")
