#!/usr/bin/env python3
"""Finishes a built stub program: fills it up with zero bytes to a whole
multiple of 1024 bytes, so that the settings block after it starts on a
1024-byte boundary of every SEA, and refuses a stub that contains the
settings block's magic bytes anywhere, because the stub's scan of its own
file would take that hit for its block. Prints the final size.

Usage: finish_stub.py MAGIC program.exe
  MAGIC  the settings block's magic number in hexadecimal, as the build
         defines it (settings/CMakeLists.txt); blocks store it big-endian
"""
import os
import sys

WINDOW = 1024


def main():
    magic = int(sys.argv[1], 16).to_bytes(4, "big")
    path = sys.argv[2]
    with open(path, "rb") as f:
        data = f.read()
    hit = data.find(magic)
    if hit >= 0:
        os.remove(path)  # so that the next build does not take it for up to date
        sys.exit(f"{path}: the settings block's magic bytes occur at offset {hit}; "
                 "the stub would mistake its own bytes for its settings block")
    padded = data + bytes(-len(data) % WINDOW)
    if len(padded) != len(data):
        with open(path, "wb") as f:
            f.write(padded)
    print(f"{path}: {len(padded)} bytes ({len(padded) // WINDOW} x {WINDOW})")


if __name__ == "__main__":
    main()
