#!/usr/bin/env python3
"""The core library against independent peers: oathtool for the codes, a
Python vault implementation (vault_peer, on `cryptography`) for the file,
both directions, and every refusal of the loader. Each case then checks that
no secret or key reached stderr or any file but a vault.

    core_interop_test.py --tool CORE_TOOL [Interop.test_NAME]
"""

import base64
import os
import pathlib
import random
import stat
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parents[2] / "testing"))
import suite_support as ss  # noqa: E402
import vault_peer  # noqa: E402

ALGS = ["SHA1", "SHA256", "SHA512"]
rng = random.Random(20261216)


def oath(args):
    return subprocess.run(["oathtool"] + args, capture_output=True, text=True, check=True).stdout.strip()


def random_secret():
    return base64.b32encode(os.urandom(rng.choice([10, 16, 20, 32, 64]))).decode().rstrip("=")


def entry(i, **kw):
    e = {"id": "%016x" % rng.getrandbits(64), "issuer": f"Issuer {i} é", "account": f"user{i}@example.org",
         "secret": random_secret(), "algorithm": i % 3, "digits": 6 + i % 3, "period": 10 + i,
         "type": i % 2, "counter": (i * 7919) if i % 2 else 0}
    e.update(kw)
    return e


def tool_line(e):
    return "\t".join(str(e[k]) for k in ("id", "issuer", "account", "secret", "type", "algorithm",
                                          "digits", "period", "counter"))


def parse_load(out):
    lines = out.splitlines()
    got = []
    for line in lines[1:]:
        f = line.split("\t")
        got.append({"id": f[0], "issuer": f[1], "account": f[2], "secret": f[3], "type": int(f[4]),
                    "algorithm": int(f[5]), "digits": int(f[6]), "period": int(f[7]), "counter": int(f[8])})
    return lines[0] if lines else "", got



class Interop(ss.SuiteCase):
    def setUp(self):
        self.w = self.world()
        self.stderr_seen = []
        self.secrets = []
        self.addCleanup(self.no_leaks)

    def tool(self, args, stdin=""):
        p = self.w.run([ss.ARGS.tool] + args, input=stdin, stdin=None, timeout=120)
        self.stderr_seen.append(p.stderr)
        return p

    def secret(self):
        s = random_secret()
        self.secrets.append(s)
        return s

    def entry(self, i, **kw):
        e = entry(i, **kw)
        self.secrets.append(e["secret"])
        return e

    def no_leaks(self):
        """No secret or key on stderr or in any file but a vault."""
        for text in self.stderr_seen:
            for s in self.secrets:
                self.assertNotIn(s, text, "secret or key on stderr")
        for root, _, files in os.walk(self.w.root):
            for name in files:
                path = os.path.join(root, name)
                if name.endswith(".enc") or not os.path.isfile(path):
                    continue
                with open(path, "rb") as f:
                    data = f.read()
                for s in self.secrets:
                    self.assertFalse(s.encode() in data, f"secret or key in {path}")

    def test_codes_against_oathtool(self):
        for _ in range(60):
            secret, digits, counter = self.secret(), rng.choice([6, 7, 8]), rng.randrange(0, 2**32)
            with self.subTest(kind="hotp sha1", secret=secret, digits=digits, counter=counter):
                ours = self.tool(["hotp", secret, "0", str(digits), str(counter)]).stdout.strip()
                self.assertEqual(ours, oath(["--hotp", "-b", "-d", str(digits), "-c", str(counter), secret]))
        for _ in range(60):
            secret, alg, digits = self.secret(), rng.randrange(3), rng.choice([6, 7, 8])
            period, t = rng.choice([10, 30, 60, 3600]), rng.randrange(0, 4102444800)
            with self.subTest(kind="totp", alg=ALGS[alg], secret=secret, digits=digits, period=period, t=t):
                ours = self.tool(["totp", secret, str(alg), str(digits), str(period), str(t)]).stdout.strip()
                self.assertEqual(ours, oath([f"--totp={ALGS[alg]}", "-b", "-d", str(digits), "-s", f"{period}s",
                                             "-N", f"@{t}", secret]))
            # HOTP with SHA-256/512: TOTP with a 1 s step at time = counter.
            counter = rng.randrange(0, 4102444800)
            with self.subTest(kind="hotp", alg=ALGS[alg], secret=secret, digits=digits, counter=counter):
                ours = self.tool(["hotp", secret, str(alg), str(digits), str(counter)]).stdout.strip()
                self.assertEqual(ours, oath([f"--totp={ALGS[alg]}", "-b", "-d", str(digits), "-s", "1s",
                                             "-N", f"@{counter}", secret]))

    def test_vaults_both_ways(self):
        key = "Tr0ub4dor & 3 ✓"
        self.secrets.append(key)
        # Ours -> Python.
        ours = self.w.path("ours", "vault.enc")
        entries = [self.entry(i) for i in range(5)]
        p = self.tool(["save", ours], key + "\n" + "".join(tool_line(e) + "\n" for e in entries))
        self.assertEqual(p.returncode, 0, p.stdout)
        self.assertGreater(os.path.getsize(ours), 60, "our vault has content")
        self.assertEqual(stat.S_IMODE(os.stat(ours).st_mode), 0o600, "vault mode")
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(ours)).st_mode), 0o700, "vault folder mode")
        self.assertEqual(vault_peer.read(ours, key), entries, "python reads what we wrote")
        with open(ours, "rb") as f:
            self.assertEqual(f.read()[8:12], (150000).to_bytes(4, "big"), "150000 rounds written")
        with self.assertRaises(Exception) as refused:
            vault_peer.read(ours, key + "x")
        self.assertEqual(type(refused.exception).__name__, "InvalidTag", "python refuses the wrong key")
        empty = self.w.path("empty.enc")
        self.tool(["save", empty], key + "\n")
        self.assertEqual(os.path.getsize(empty), 60, "empty vault is 60 bytes")
        self.assertEqual(vault_peer.read(empty, key), [], "python reads the empty vault")

        # Python -> ours: upper-case hex, blank lines, 128 entries, counter 2**64-1.
        theirs = self.w.path("theirs.enc")
        big = [self.entry(i) for i in range(127)] + [self.entry(127, type=1, counter=2**64 - 1)]
        vault_peer.write(theirs, key, big, upper_hex=True, blank_lines=True)
        status, got = parse_load(self.tool(["load", theirs], key + "\n").stdout)
        self.assertEqual(status, "ok")
        self.assertEqual(got, big, "we read python's 128-entry vault")

    def test_loader_refusals(self):
        key = "Tr0ub4dor & 3 ✓"
        self.secrets.append(key)
        entries = [self.entry(0)]
        good = vault_peer.encrypt(key, vault_peer.payload(entries))
        ours = self.w.path("ours.enc")
        self.tool(["save", ours], key + "\n" + tool_line(entries[0]) + "\n")

        def flipped(offset):
            b = bytearray(good)
            b[offset] ^= 0x01
            return bytes(b)

        link, fifo = self.w.path("link.enc"), self.w.path("fifo.enc")
        os.symlink(ours, link)
        os.mkfifo(fifo)
        # name, file bytes (or None for a path made above), path, result class, message
        cases = [
            ("wrong-key", good, None, "wrong_key", "", "not the key"),
            ("tag", flipped(len(good) - 1), None, "wrong_key", "", key),
            ("nonce", flipped(30), None, "wrong_key", "", key),
            ("salt", flipped(13), None, "wrong_key", "", key),
            ("ciphertext", flipped(45), None, "wrong_key", "", key),
            ("magic", flipped(2), None, "failed", "Invalid vault format", key),
            ("count-low", flipped(11), None, "wrong_key", "", key),
            ("count-high", flipped(8), None, "failed", "Invalid vault key parameters", key),
            ("short", good[:59], None, "failed", "Corrupted vault file", key),
            ("rounds-9999", vault_peer.encrypt(key, b"TV1\n", rounds=9999), None, "failed",
             "Invalid vault key parameters", key),
            ("rounds-10000", vault_peer.encrypt(key, b"TV1\n", rounds=10000), None, "ok", "", key),
            ("no-final-lf", vault_peer.encrypt(key, vault_peer.payload(entries)[:-1]), None, "failed",
             "Corrupted vault record", key),
            ("symlink", None, link, "failed", "Failed to open vault file", key),
            ("fifo", None, fifo, "failed", "Corrupted vault file", key),
            ("directory", None, str(self.w.root), "failed", "Corrupted vault file", key),
        ]
        for name, data, path, want, message, key_used in cases:
            with self.subTest(name):
                target = path or self.w.path(name + ".enc")
                if data is not None:
                    with open(target, "wb") as f:
                        f.write(data)
                try:
                    p = self.tool(["load", target], key_used + "\n")
                except subprocess.TimeoutExpired:
                    self.fail("load blocked")
                got = {0: "ok", 1: "failed", 2: "wrong_key"}.get(p.returncode, str(p.returncode))
                self.assertEqual(got, want)
                if message:
                    line = p.stdout.splitlines()[0] if p.stdout else ""
                    self.assertTrue(line.endswith("\t" + message), f"message {line!r}, want {message!r}")


if __name__ == "__main__":
    ss.main("tool")
