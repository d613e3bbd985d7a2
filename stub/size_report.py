#!/usr/bin/env python3
"""Where a stub's bytes go: reads the linker's map of a stub program and
prints its sections and the libraries and objects that fill them, largest
first, so that every build shows what a change cost. Debug sections are
left out (the stub is stripped).

Usage: size_report.py program.map [TOP]
  TOP  how many objects to list (default 12)
"""
import collections
import os
import re
import sys

# The sections a stripped program keeps.
KEPT = (".text", ".data", ".rdata", ".eh_frame", ".bss", ".idata", ".CRT", ".tls", ".rsrc", ".reloc")
LINE = re.compile(r"^ (\.\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
OUTPUT = re.compile(r"^(\.\S+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)")


def where(path):
    """(library, object) for an input file: 'libzip.a', 'decoder.cpp.obj'."""
    m = re.match(r"(.*)\((.*)\)$", path)
    library, member = (m.group(1), m.group(2)) if m else (path, "")
    library = os.path.basename(library)
    if library == "objects.a":
        library = "(the stub's own)"
    return library, member or library


def parse(lines):
    sections = collections.OrderedDict()  # output section -> size
    by_library = collections.Counter()
    by_object = collections.Counter()
    by_section_library = collections.defaultdict(collections.Counter)
    started = False
    section = None
    pending = None  # an input section name wrapped onto the next line
    for line in lines:
        if not started:
            started = line.startswith("Linker script and memory map")
            continue
        out = OUTPUT.match(line)
        if out:
            section = out.group(1)
            if section in KEPT:
                sections[section] = int(out.group(2), 16)
            continue
        if re.match(r"^ \.\S+\s*$", line):
            pending = line.strip()
            continue
        m = LINE.match(line)
        if not m or section not in KEPT or (m.group(1) is None and pending is None):
            pending = None
            continue
        pending = None
        size = int(m.group(3), 16)
        if size == 0 or section in (".bss", ".rsrc", ".reloc", ".idata"):
            continue
        library, member = where(m.group(4).strip())
        by_library[library] += size
        by_object[(library, member)] += size
        by_section_library[section][library] += size
    return sections, by_library, by_object, by_section_library


def main():
    path = sys.argv[1]
    top = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    with open(path, errors="replace") as f:
        sections, by_library, by_object, by_section_library = parse(f)
    name = os.path.basename(path).rsplit(".", 1)[0]
    print(f"{name}: sections " + ", ".join(f"{s} {n}" for s, n in sections.items() if n))
    print(f"{name}: by library (code, data, unwind tables):")
    for library, size in by_library.most_common():
        parts = ", ".join(f"{s} {by_section_library[s][library]}" for s in (".text", ".rdata", ".data", ".eh_frame")
                          if by_section_library[s][library])
        print(f"  {size:8d}  {library}  ({parts})")
    print(f"{name}: largest objects:")
    for (library, member), size in by_object.most_common(top):
        print(f"  {size:8d}  {library}: {member}")


if __name__ == "__main__":
    main()
