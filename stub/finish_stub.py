#!/usr/bin/env python3
"""Finishes a built stub program: fills it up with zero bytes to a whole
multiple of 1024 bytes, so that the settings block after it starts on a
1024-byte boundary of every SEA, and refuses a stub that contains the
settings block's magic bytes anywhere, because the stub's scan of its own
file would take that hit for its block, and one larger than the budget.
Prints the final size.

Usage: finish_stub.py MAGIC program.exe [BUDGET]
  MAGIC   the settings block's magic number in hexadecimal, as the build
          defines it (settings/CMakeLists.txt); blocks store it big-endian
  BUDGET  the largest size allowed, in bytes (stub/CMakeLists.txt)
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
    budget = int(sys.argv[3]) if len(sys.argv) > 3 else None
    if budget is not None and len(padded) > budget:
        os.remove(path)
        sys.exit(f"{path}: {len(padded)} bytes, over the stubs' budget of {budget} bytes "
                 "(TOLVEX_STUB_BUDGET in stub/CMakeLists.txt); the size report above shows where the bytes go")
    if len(padded) != len(data):
        with open(path, "wb") as f:
            f.write(padded)
    within = f", budget {budget}" if budget is not None else ""
    print(f"{path}: {len(padded)} bytes ({len(padded) // WINDOW} x {WINDOW}{within})")


if __name__ == "__main__":
    main()
