#!/usr/bin/env python3
"""Cuts the small-file benchmark set from the bytes of the LHA corpus (make-corpus.sh).

Usage: make-small-files.py CORPUS_DIR TARGET_DIR

Writes 10,000 files of 1 to 4 KiB into 100 folders of 100, each a slice of the corpus's files
read in sorted path order and joined into one string of bytes. The slices' offsets and lengths
come from a fixed linear congruential generator, so the same corpus always gives the same set;
the last line printed is a SHA-256 over every file's path and bytes, to compare runs.
"""
import hashlib
import os
import sys

from corpus_bytes import corpus_bytes

FILES = 10_000
PER_FOLDER = 100
SHORTEST = 1024
LONGEST = 4096
# A fixed time stamp, as the corpus has, so that archive headers do not differ between runs.
TIME = 1704110400  # 2024-01-01 12:00:00 UTC


class Lcg:
    """The 64-bit generator of Knuth's MMIX: the same numbers in every Python version."""

    def __init__(self, seed):
        self.state = seed

    def below(self, bound):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (self.state >> 33) % bound


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make-small-files.py CORPUS_DIR TARGET_DIR")
    corpus, target = sys.argv[1], sys.argv[2]
    if os.path.exists(target) and os.listdir(target):
        sys.exit(f"{target} is not empty: refusing to write into it")
    source = corpus_bytes(corpus)
    if len(source) < LONGEST:
        sys.exit(f"{corpus} holds too few bytes")
    random = Lcg(16)
    digest = hashlib.sha256()
    total = 0
    for i in range(FILES):
        length = SHORTEST + random.below(LONGEST - SHORTEST + 1)
        offset = random.below(len(source) - length + 1)
        relative = os.path.join(f"d{i // PER_FOLDER:02d}", f"f{i % PER_FOLDER:02d}.bin")
        path = os.path.join(target, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        piece = source[offset : offset + length]
        with open(path, "wb") as f:
            f.write(piece)
        os.utime(path, (TIME, TIME))
        digest.update(relative.encode() + b"\0" + piece)
        total += length
    for folder, _, _ in os.walk(target):
        os.utime(folder, (TIME, TIME))
    print(f"small files: {FILES} files, {total} bytes in {target}")
    print(f"sha256 {digest.hexdigest()}")


if __name__ == "__main__":
    main()
