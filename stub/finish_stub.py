#!/usr/bin/env python3
"""Finishes a built stub program: fills it up with zero bytes to a whole
multiple of 1024 bytes, so that the settings block after it starts on a
1024-byte boundary of every SEA, and refuses a stub that contains the
settings block's magic bytes anywhere, because the stub's scan of its own
file would take that hit for its block, refuses a stub whose link map
shows a member of a library it must not carry (another reader, the QVX5
writer, the builder's part of the user interface), and one larger than its
size budget. Prints the final size.

Usage: finish_stub.py MAGIC program.exe MAP FOREIGN BUDGET
  MAGIC    the settings block's magic number in hexadecimal, as the build
           defines it (settings/CMakeLists.txt); blocks store it big-endian
  MAP      the linker's map of the program
  FOREIGN  comma-separated library file names (libzip.a,...) of which no
           member may be linked, or single members (libzip.a(list.cpp.obj))
  BUDGET   the largest size this finished stub may have, in bytes
"""
import os
import sys

WINDOW = 1024


def refuse(path, why):
    os.remove(path)  # so that the next build does not take it for up to date
    sys.exit(f"{path}: {why}")


def main():
    magic = int(sys.argv[1], 16).to_bytes(4, "big")
    path, link_map, foreign, budget = sys.argv[2], sys.argv[3], sys.argv[4].split(","), int(sys.argv[5])
    with open(link_map, encoding="latin-1") as f:
        for line in f:
            for library in foreign:
                # Members show as ".../libname.a(member.obj)"; an entry
                # names a whole library or one member. A link-time
                # optimised link still lists every member it took in (the
                # map's first part), though its code shows under the
                # compiler's link-time objects.
                if f"/{library}" + ("" if "(" in library else "(") in line:
                    refuse(path, f"links {line.strip()}, of {library}; "
                           "a stub carries its own reader and nothing of the builder or the tools")
    with open(path, "rb") as f:
        data = f.read()
    hit = data.find(magic)
    if hit >= 0:
        refuse(path, f"the settings block's magic bytes occur at offset {hit}; "
               "the stub would mistake its own bytes for its settings block")
    padded = data + bytes(-len(data) % WINDOW)
    if len(padded) > budget:
        refuse(path, f"{len(padded)} bytes, over its budget of {budget} bytes "
               "(stub/CMakeLists.txt); the size report above shows where the bytes go")
    if len(padded) != len(data):
        with open(path, "wb") as f:
            f.write(padded)
    print(f"{path}: {len(padded)} bytes ({len(padded) // WINDOW} x {WINDOW}, budget {budget})")


if __name__ == "__main__":
    main()
