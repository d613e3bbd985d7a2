#!/usr/bin/env python3
"""Refuses a finished Windows program that imports a library outside the
known DLLs below, by reading the import table of its PE image.

Windows looks for an imported library in the program's own folder before
the system folder, unless the library is one of the system's known DLLs.
A SEA runs from wherever it was downloaded, next to whatever else lies
there, so every library a program imports statically must be one the
system always takes from its own folder; everything else is loaded at run
time from the system folder only (ui/system_library.h).

This list is the one place that says which libraries we accept: each is on
the system's known-DLL list from Windows 7 on. Winsock (ws2_32) is on that
list too, and so is the common dialog library (comdlg32), but both are
left out on purpose and loaded at run time (stub/app/win32/winsock_library.cpp,
builder/framework/common_dialogs.cpp): Wine keeps no known-DLL list, and
the common dialog library imports the common controls, which are not on it.

Usage: check_imports.py PROGRAM...
The program is removed when it fails, so that the next build makes it again.
"""
import os
import struct
import sys

from pe_file import IMPORT_DIRECTORY, NotAProgram, PeImage, fail_build

KNOWN_DLLS = {
    "advapi32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
}


def imported_libraries(data):
    """The names of the libraries in the import table, in table order."""
    image = PeImage(data)
    table = image.directory(IMPORT_DIRECTORY)[0]
    names = []
    entry = image.offset(table) if table else None
    while entry is not None:
        lookup, _, _, name, thunks = struct.unpack_from("<IIIII", data, entry)
        if lookup == 0 and name == 0 and thunks == 0:
            break
        start = image.offset(name)
        names.append(data[start:data.index(b"\0", start)].decode("ascii"))
        entry += 20
    return names


def main():
    failed = False
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        try:
            libraries = imported_libraries(data)
        except (NotAProgram, struct.error, ValueError) as e:
            sys.stderr.write(f"{path}: cannot read its import table: {e}\n")
            failed = True
            continue
        foreign = [name for name in libraries if name.lower() not in KNOWN_DLLS]
        if "kernel32.dll" not in (name.lower() for name in libraries):
            # Every program imports the kernel: without it the table was not read right.
            sys.stderr.write(f"{path}: found no import of KERNEL32.dll in its import table ({libraries})\n")
            failed = True
        elif foreign:
            sys.stderr.write(
                f"{path}: imports {', '.join(foreign)}, outside the known DLLs: a library of that name beside the "
                "program would be loaded instead of the system's. Load it at run time with LoadSystemLibrary "
                "(ui/system_library.h) and link no import library for it; the accepted libraries are listed "
                "in tools/check_imports.py.\n")
            failed = True
        else:
            print(f"{path}: imports only known DLLs ({', '.join(libraries)})")
    if failed:
        fail_build(sys.argv[1:])


if __name__ == "__main__":
    main()
