#!/usr/bin/env python3
"""Where a stub's bytes go: reads the linker's map of a stub program and
prints its sections and the libraries and objects that fill them, largest
first, so that every build shows what a change cost. Debug sections are
left out (the stub is stripped).

A stub is optimised at link time: the linker's map then shows the
compiler's link-time objects, not the libraries' members. Their code is
traced back to the member whose bytecode holds each function (the map names
every function's section, the objdump listing of each linked archive names
the functions whose bytecode each member carries); their data and unwind
tables stay with the link-time objects.

Usage: size_report.py [--objdump OBJDUMP] program.map [TOP]
  OBJDUMP  the objdump of the map's toolchain, for link-time objects
  TOP      how many objects to list (default 12)
"""
import argparse
import collections
import os
import re
import subprocess

# The sections a stripped program keeps.
KEPT = (".text", ".data", ".rdata", ".eh_frame", ".bss", ".idata", ".CRT", ".tls", ".rsrc", ".reloc")
LINE = re.compile(r"^ (\.\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
OUTPUT = re.compile(r"^(\.\S+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)")


MEMBER = re.compile(r"^(\S+\.a)\((\S+)\)")
LINK_TIME = re.compile(r"\.ltrans\.o$")
LINK_TIME_REST = ("(link-time: data and unwind tables)", "(link-time: data and unwind tables)")
UNTRACED = ("(link-time: code not traced)", "(link-time: code not traced)")


def library_name(archive):
    library = os.path.basename(archive)
    return "(the stub's own)" if library == "objects.a" else library


def where(path):
    """(library, object) for an input file: 'libzip.a', 'decoder.cpp.obj'."""
    m = re.match(r"(.*)\((.*)\)$", path)
    library, member = (m.group(1), m.group(2)) if m else (path, "")
    return library_name(library), member or os.path.basename(library)


def function_key(name):
    """A function's assembler name without what the compiler adds to its
    copies (.constprop.0, .lto_priv.0, .part.0, the bytecode's .123.hash)
    or to stdcall names (@16)."""
    return re.sub(r"@\d+$", "", name.split(".", 1)[0].lstrip("_"))


def linked_archives(lines):
    """The archives the map says members were taken from."""
    archives = []
    for line in lines:
        if line.startswith("Discarded input sections") or line.startswith("Memory Configuration"):
            break
        m = MEMBER.match(line)
        if m and m.group(1) not in archives:
            archives.append(m.group(1))
    return archives


def bytecode_functions(objdump, archives, base):
    """function key -> {(library, member)} for the functions whose bytecode
    the archives' members carry (one section each, .gnu.lto_NAME...)."""
    owners = collections.defaultdict(set)
    for archive in archives:
        path = archive if os.path.isabs(archive) else os.path.join(base, archive)
        if not os.path.exists(path):
            continue
        listing = subprocess.run([objdump, "-h", path], capture_output=True, text=True, errors="replace").stdout
        member = None
        for line in listing.splitlines():
            m = re.match(r"^(\S+):\s+file format", line)
            if m:
                member = m.group(1)
                continue
            m = re.match(r"^\s*\d+\s+\.gnu\.lto_([^.\s]\S*)", line)
            if m and member:
                owners[function_key(m.group(1))].add((library_name(archive), member))
    return owners


def owner(section, owners):
    """(library, object) for a link-time object's input section."""
    m = re.match(r"^\.text(?:\.unlikely|\.hot|\.startup)?[$.](.+)$", section or "")
    if not m:
        return LINK_TIME_REST
    found = owners.get(function_key(m.group(1)))
    if not found:
        return UNTRACED
    libraries = {library for library, _ in found}
    if len(found) == 1:
        return next(iter(found))
    if len(libraries) == 1:
        return next(iter(libraries)), "(inline code of several members)"
    return "(inline code of several libraries)", "(inline code of several libraries)"


def parse(lines, owners=None):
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
        input_section = m.group(1) or pending
        pending = None
        size = int(m.group(3), 16)
        if size == 0 or section in (".bss", ".rsrc", ".reloc", ".idata"):
            continue
        path = m.group(4).strip()
        if owners is not None and LINK_TIME.search(path):
            library, member = owner(input_section, owners)
        else:
            library, member = where(path)
        by_library[library] += size
        by_object[(library, member)] += size
        by_section_library[section][library] += size
    return sections, by_library, by_object, by_section_library


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("--objdump")
    arguments.add_argument("map")
    arguments.add_argument("top", nargs="?", type=int, default=12)
    options = arguments.parse_args()
    path, top = options.map, options.top
    with open(path, errors="replace") as f:
        lines = f.readlines()
    owners = None
    if options.objdump and any(LINK_TIME.search(line.rstrip()) for line in lines):
        owners = bytecode_functions(options.objdump, linked_archives(lines), os.path.dirname(os.path.abspath(path)))
    sections, by_library, by_object, by_section_library = parse(lines, owners)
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
