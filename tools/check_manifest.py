#!/usr/bin/env python3
"""Refuses a finished Windows program that does not carry the application
manifest of ui/program.manifest, by reading it back from the program's
resources (type 24, id 1).

Without a manifest Windows guesses: a 32-bit program named like an
installer (setup, install, update, patch) is started elevated, and one that
writes below Program Files is sent to a per-user copy of that folder. A SEA
is most often named exactly so, and then runs the creator's command as
administrator. The manifest asks to run as the user who started the
program and names the systems it was made for, which ends both guesses.
It must not change how a program looks: no visual styles, no DPI setting.

Usage: check_manifest.py PROGRAM...
The program is removed when it fails, so that the next build makes it again.
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

from pe_file import NotAProgram, fail_build, resource

MANIFEST_TYPE = 24
PROGRAM_MANIFEST = 1

# The systems' identifiers, as Windows defines them for this element.
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
# Elements that would change how a program looks.
LOOKS = ("dependentAssembly", "dpiAware", "dpiAwareness")


def problems(text):
    """What is wrong with the manifest's text; empty when nothing is."""
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as e:
        return [f"its manifest is not well-formed XML ({e})"]
    local = lambda element: element.tag.rsplit("}", 1)[-1]
    found = []
    levels = [e for e in root.iter() if local(e) == "requestedExecutionLevel"]
    if len(levels) != 1 or levels[0].get("level") != "asInvoker" or levels[0].get("uiAccess", "false") != "false":
        found.append("its manifest does not ask to run as the user who starts it (requestedExecutionLevel "
                     "level=\"asInvoker\" uiAccess=\"false\")")
    declared = {e.get("Id", "").lower() for e in root.iter() if local(e) == "supportedOS"}
    missing = [name for guid, name in SUPPORTED_OS.items() if guid not in declared]
    if missing:
        found.append(f"its manifest does not name {', '.join(missing)} as a supported system")
    looks = sorted({local(e) for e in root.iter() if local(e) in LOOKS})
    if looks:
        found.append(f"its manifest holds {', '.join(looks)}, which would change how the program looks")
    return found


def main():
    failed = False
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        try:
            manifest = resource(data, MANIFEST_TYPE, PROGRAM_MANIFEST)
        except (NotAProgram, struct.error, ValueError) as e:
            sys.stderr.write(f"{path}: cannot read its resources: {e}\n")
            failed = True
            continue
        found = ["it carries no application manifest (resource type 24, id 1)"] if manifest is None \
            else problems(manifest)
        if found:
            sys.stderr.write(f"{path}: {'; '.join(found)}. Without it Windows may start the program elevated "
                             "when its name looks like an installer's; tolvex_program (cmake/tolvex.cmake) "
                             "links ui/program.manifest into it.\n")
            failed = True
        else:
            print(f"{path}: carries its application manifest ({len(manifest)} bytes)")
    if failed:
        fail_build(sys.argv[1:])


if __name__ == "__main__":
    main()
