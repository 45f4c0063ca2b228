#!/usr/bin/env python3
"""Writes one large benchmark member of a given kind and size.

Usage: make-member.py KIND MIB PATH [CORPUS_DIR]

KIND is "zeros", "random" (SHAKE-256 of a fixed seed: the same bytes everywhere, and as
incompressible as random bytes) or "mixed" (the corpus's files in sorted path order, joined and
repeated until the size is reached; needs CORPUS_DIR).
"""
import hashlib
import os
import sys

from corpus_bytes import corpus_bytes

CHUNK = 1 << 20
TIME = 1704110400  # 2024-01-01 12:00:00 UTC, as in the corpus


def chunks(kind, size, corpus):
    if kind == "zeros":
        zero = bytes(CHUNK)
        for start in range(0, size, CHUNK):
            yield zero[: min(CHUNK, size - start)]
    elif kind == "random":
        data = hashlib.shake_256(b"parvelox bench").digest(size)
        for start in range(0, size, CHUNK):
            yield data[start : start + CHUNK]
    elif kind == "mixed":
        if corpus is None:
            sys.exit("mixed needs CORPUS_DIR")
        source = corpus_bytes(corpus)
        written = 0
        while written < size:
            piece = source[: size - written]
            written += len(piece)
            yield piece
    else:
        sys.exit(f"unknown kind {kind}: zeros, random or mixed")


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: make-member.py KIND MIB PATH [CORPUS_DIR]")
    kind, mib, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    corpus = sys.argv[4] if len(sys.argv) == 5 else None
    with open(path, "wb") as f:
        for chunk in chunks(kind, mib << 20, corpus):
            f.write(chunk)
    os.utime(path, (TIME, TIME))


if __name__ == "__main__":
    main()
