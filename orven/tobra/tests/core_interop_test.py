#!/usr/bin/env python3
"""The core library against independent peers: oathtool for the codes, a
Python vault implementation (vault_peer, on `cryptography`) for the file,
both directions, and every refusal of the loader. Finally checks that no
secret or key reached stderr or any file but a vault.

    core_interop_test.py CORE_TOOL"""

import base64
import os
import random
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vault_peer  # noqa: E402

TOOL = sys.argv[1]
ALGS = ["SHA1", "SHA256", "SHA512"]
rng = random.Random(20261216)
stderr_seen = []
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def run(args, stdin=""):
    p = subprocess.run([TOOL] + args, input=stdin, capture_output=True, text=True, timeout=120)
    stderr_seen.append(p.stderr)
    return p


def oath(args):
    return subprocess.run(["oathtool"] + args, capture_output=True, text=True, check=True).stdout.strip()


def random_secret():
    return base64.b32encode(os.urandom(rng.choice([10, 16, 20, 32, 64]))).decode().rstrip("=")


def codes_against_oathtool():
    for i in range(60):
        secret = random_secret()
        digits = rng.choice([6, 7, 8])
        counter = rng.randrange(0, 2**32)
        ours = run(["hotp", secret, "0", str(digits), str(counter)]).stdout.strip()
        theirs = oath(["--hotp", "-b", "-d", str(digits), "-c", str(counter), secret])
        check(ours == theirs, f"hotp sha1 {secret} d{digits} c{counter}: {ours} != {theirs}")
    for i in range(60):
        secret = random_secret()
        alg = rng.randrange(3)
        digits = rng.choice([6, 7, 8])
        period = rng.choice([10, 30, 60, 3600])
        t = rng.randrange(0, 4102444800)
        ours = run(["totp", secret, str(alg), str(digits), str(period), str(t)]).stdout.strip()
        theirs = oath([f"--totp={ALGS[alg]}", "-b", "-d", str(digits), "-s", f"{period}s", "-N", f"@{t}", secret])
        check(ours == theirs, f"totp {ALGS[alg]} d{digits} p{period} t{t}: {ours} != {theirs}")
        # HOTP with SHA-256/512: TOTP with a 1 s step at time = counter.
        counter = rng.randrange(0, 4102444800)
        ours = run(["hotp", secret, str(alg), str(digits), str(counter)]).stdout.strip()
        theirs = oath([f"--totp={ALGS[alg]}", "-b", "-d", str(digits), "-s", "1s", "-N", f"@{counter}", secret])
        check(ours == theirs, f"hotp {ALGS[alg]} c{counter}: {ours} != {theirs}")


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


def vaults(tmp):
    key = "Tr0ub4dor & 3 ✓"
    # Ours -> Python.
    ours = os.path.join(tmp, "ours", "vault.enc")
    entries = [entry(i) for i in range(5)]
    p = run(["save", ours], key + "\n" + "".join(tool_line(e) + "\n" for e in entries))
    check(p.returncode == 0, f"save: {p.stdout}")
    check(os.path.getsize(ours) > 60, "our vault has content")
    check(stat.S_IMODE(os.stat(ours).st_mode) == 0o600, "vault mode 0600")
    check(stat.S_IMODE(os.stat(os.path.dirname(ours)).st_mode) == 0o700, "vault dir mode 0700")
    check(vault_peer.read(ours, key) == entries, "python reads what we wrote")
    raw = open(ours, "rb").read()
    check(raw[8:12] == (150000).to_bytes(4, "big"), "150000 rounds written")
    try:
        vault_peer.read(ours, key + "x")
        check(False, "python must refuse the wrong key")
    except Exception as exc:  # InvalidTag
        check(type(exc).__name__ == "InvalidTag", f"python wrong key: {exc!r}")
    empty = os.path.join(tmp, "empty.enc")
    run(["save", empty], key + "\n")
    check(os.path.getsize(empty) == 60, "empty vault is 60 bytes")
    check(vault_peer.read(empty, key) == [], "python reads the empty vault")

    # Python -> ours: upper-case hex, blank lines, 128 entries, counter 2**64-1.
    theirs = os.path.join(tmp, "theirs.enc")
    big = [entry(i) for i in range(127)] + [entry(127, type=1, counter=2**64 - 1)]
    vault_peer.write(theirs, key, big, upper_hex=True, blank_lines=True)
    p = run(["load", theirs], key + "\n")
    status, got = parse_load(p.stdout)
    check(status == "ok" and got == big, f"we read python's 128-entry vault: {status}")

    # Refusals with their message and class.
    good = vault_peer.encrypt(key, vault_peer.payload(entries[:1]))

    def case(name, data=None, path=None, expect_rc=1, expect_msg="", key_used=key, timeout_ok=True):
        target = path or os.path.join(tmp, name + ".enc")
        if data is not None:
            with open(target, "wb") as f:
                f.write(data)
        try:
            p = run(["load", target], key_used + "\n")
        except subprocess.TimeoutExpired:
            check(False, f"{name}: load blocked")
            return
        line = p.stdout.splitlines()[0] if p.stdout else ""
        cls = {0: "ok", 1: "failed", 2: "wrong_key"}.get(p.returncode, str(p.returncode))
        want = {0: "ok", 1: "failed", 2: "wrong_key"}[expect_rc]
        check(cls == want, f"{name}: class {cls}, want {want}")
        if expect_msg:
            check(line.endswith("\t" + expect_msg), f"{name}: message {line!r}, want {expect_msg!r}")

    def flipped(offset):
        b = bytearray(good)
        b[offset] ^= 0x01
        return bytes(b)

    case("wrong-key", good, key_used="not the key", expect_rc=2)
    case("tag", flipped(len(good) - 1), expect_rc=2)
    case("nonce", flipped(30), expect_rc=2)
    case("salt", flipped(13), expect_rc=2)
    case("ciphertext", flipped(45), expect_rc=2)
    case("magic", flipped(2), expect_msg="Invalid vault format")
    case("count-low", flipped(11), expect_rc=2)
    case("count-high", flipped(8), expect_msg="Invalid vault key parameters")
    case("short", good[:59], expect_msg="Corrupted vault file")
    case("rounds-9999", vault_peer.encrypt(key, b"TV1\n", rounds=9999), expect_msg="Invalid vault key parameters")
    case("rounds-10000", vault_peer.encrypt(key, b"TV1\n", rounds=10000), expect_rc=0)
    case("no-final-lf", vault_peer.encrypt(key, vault_peer.payload(entries[:1])[:-1]), expect_msg="Corrupted vault record")
    link = os.path.join(tmp, "link.enc")
    os.symlink(ours, link)
    case("symlink", path=link, expect_msg="Failed to open vault file")
    fifo = os.path.join(tmp, "fifo.enc")
    os.mkfifo(fifo)
    case("fifo", path=fifo, expect_msg="Corrupted vault file")
    case("directory", path=tmp, expect_msg="Corrupted vault file")
    return key, entries + big


def no_leaks(tmp, key, entries):
    secrets = [key] + [e["secret"] for e in entries]
    for text in stderr_seen:
        for s in secrets:
            check(s not in text, "secret or key on stderr")
    for root, _, files in os.walk(tmp):
        for name in files:
            path = os.path.join(root, name)
            if name.endswith(".enc") or not os.path.isfile(path):
                continue
            data = open(path, "rb").read()
            for s in secrets:
                check(s.encode() not in data, f"secret or key in {path}")


def main():
    tmp = tempfile.mkdtemp(prefix="tobra-interop-")
    try:
        codes_against_oathtool()
        key, entries = vaults(tmp)
        no_leaks(tmp, key, entries)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failure(s)")
        sys.exit(1)
    print("core interop: all checks passed")


if __name__ == "__main__":
    main()
