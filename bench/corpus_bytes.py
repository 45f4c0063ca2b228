"""The bytes of the benchmark corpus, its files joined in path order (its manifest left out)."""

import os


def corpus_bytes(corpus):
    paths = []
    for folder, _, names in os.walk(corpus):
        paths += [os.path.join(folder, n) for n in names if n != "MANIFEST.sha256"]
    joined = bytearray()
    for path in sorted(paths):
        with open(path, "rb") as f:
            joined += f.read()
    return bytes(joined)
