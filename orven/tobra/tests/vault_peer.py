"""An independent reader and writer of the authenticator's vault.enc, built
on the `cryptography` package, used as a peer by the tests.

File: b"TOBRAV01" | rounds (u32 big-endian) | salt[16] | nonce[12] |
AES-256-GCM(ciphertext | tag[16]) with the 40-byte header as associated data,
key = PBKDF2-HMAC-SHA256(master key, salt, rounds, 32 bytes).
Payload: b"TV1\\n", then per account one line of nine TAB-separated fields:
hex(id), hex(issuer), hex(account), hex(secret), algorithm, digits, period,
type, counter."""

import os
import struct

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

MAGIC = b"TOBRAV01"
FIELDS = ("id", "issuer", "account", "secret", "algorithm", "digits", "period", "type", "counter")


def derive(key: str, salt: bytes, rounds: int) -> bytes:
    kdf = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=rounds)
    return kdf.derive(key.encode("utf-8"))


def payload(entries, upper_hex=False, blank_lines=False) -> bytes:
    out = [b"TV1\n"]
    for e in entries:
        def hx(s):
            h = s.encode("utf-8").hex()
            return h.upper() if upper_hex else h
        line = "\t".join([hx(e["id"]), hx(e["issuer"]), hx(e["account"]), hx(e["secret"]),
                          str(e["algorithm"]), str(e["digits"]), str(e["period"]),
                          str(e["type"]), str(e["counter"])]) + "\n"
        if blank_lines:
            out.append(b"\n")
        out.append(line.encode("ascii"))
    return b"".join(out)


def encrypt(key: str, plain: bytes, rounds=150000, salt=None, nonce=None) -> bytes:
    salt = salt or os.urandom(16)
    nonce = nonce or os.urandom(12)
    header = MAGIC + struct.pack(">I", rounds) + salt + nonce
    return header + AESGCM(derive(key, salt, rounds)).encrypt(nonce, plain, header)


def write(path, key, entries, rounds=150000, **kw):
    data = encrypt(key, payload(entries, **kw), rounds)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(data)


def decrypt(data: bytes, key: str) -> bytes:
    """Raises ValueError for format errors and cryptography's InvalidTag for
    a wrong key or a changed byte."""
    if len(data) < 60 or data[:8] != MAGIC:
        raise ValueError("not a vault")
    rounds = struct.unpack(">I", data[8:12])[0]
    if not 10000 <= rounds <= 5000000:
        raise ValueError("rounds")
    header = data[:40]
    return AESGCM(derive(key, data[12:28], rounds)).decrypt(data[28:40], data[40:], header)


def parse(plain: bytes):
    if not plain.startswith(b"TV1\n"):
        raise ValueError("payload magic")
    entries = []
    for line in plain[4:].split(b"\n")[:-1]:
        if not line:
            continue
        f = line.decode("ascii").split("\t")
        if len(f) != 9:
            raise ValueError("fields")
        entries.append({
            "id": bytes.fromhex(f[0]).decode("utf-8"),
            "issuer": bytes.fromhex(f[1]).decode("utf-8"),
            "account": bytes.fromhex(f[2]).decode("utf-8"),
            "secret": bytes.fromhex(f[3]).decode("ascii"),
            "algorithm": int(f[4]), "digits": int(f[5]), "period": int(f[6]),
            "type": int(f[7]), "counter": int(f[8]),
        })
    if not plain.endswith(b"\n"):
        raise ValueError("no final LF")
    return entries


def read(path, key):
    with open(path, "rb") as f:
        return parse(decrypt(f.read(), key))
