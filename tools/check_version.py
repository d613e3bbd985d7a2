#!/usr/bin/env python3
"""Refuses a finished Windows program whose version resource (type 16,
id 1) is missing or does not carry the project's version, both in its fixed
part (what Windows compares) and as the FileVersion and ProductVersion
texts (what Explorer's Properties shows).

Usage: check_version.py VERSION PROGRAM...
VERSION is the project's, MAJOR.MINOR.PATCH. A program that fails is
removed, so that the next build makes it again.
"""
import struct
import sys

from pe_file import NotAProgram, fail_build, resource

VERSION_TYPE = 16
VERSION_ID = 1
FIXED_SIGNATURE = 0xFEEF04BD


def blocks(data, start, end):
    """(key, value bytes, value is text, children start, block end) of each
    block from start to end; every block begins on a 4-byte boundary."""
    while start + 6 <= end:
        length, value_length, is_text = struct.unpack_from("<HHH", data, start)
        if length < 6 or start + length > end:
            raise NotAProgram(f"a version block at {start} runs past its parent")
        key_end = start + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[start + 6:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if is_text else value_length
        value = data[value_start:value_start + value_size]
        yield key, value, is_text, (value_start + value_size + 3) & ~3, start + length
        start = (start + length + 3) & ~3


def read_version(data):
    """The fixed file version as a tuple and the string table's texts."""
    root = list(blocks(data, 0, len(data)))
    if not root or root[0][0] != "VS_VERSION_INFO":
        raise NotAProgram("the version resource has no VS_VERSION_INFO block")
    _, fixed, _, children, end = root[0]
    signature, _, ms, ls = struct.unpack_from("<IIII", fixed)
    if signature != FIXED_SIGNATURE:
        raise NotAProgram("the version resource's fixed part has the wrong signature")
    numbers = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    texts = {}
    for key, _, _, start, stop in blocks(data, children, end):
        if key == "StringFileInfo":
            for _, _, _, table_start, table_end in blocks(data, start, stop):
                for name, value, _, _, _ in blocks(data, table_start, table_end):
                    texts[name] = value.decode("utf-16-le").rstrip("\0")
    return numbers, texts


def problems(version, data):
    if data is None:
        return ["it carries no version resource (resource type 16, id 1)"]
    numbers, texts = read_version(data)
    expected = tuple(int(part) for part in version.split(".")) + (0,)
    found = []
    if numbers != expected:
        found.append(f"its fixed file version is {'.'.join(map(str, numbers))}")
    for name in ("FileVersion", "ProductVersion"):
        if texts.get(name) != version:
            found.append(f"its {name} text is {texts.get(name)!r}")
    for name in ("FileDescription", "ProductName", "LegalCopyright", "OriginalFilename"):
        if not texts.get(name):
            found.append(f"it has no {name} text")
    return found


def main():
    version, paths = sys.argv[1], sys.argv[2:]
    failed = False
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        try:
            found = problems(version, resource(data, VERSION_TYPE, VERSION_ID))
        except (NotAProgram, struct.error, ValueError, UnicodeDecodeError) as e:
            found = [f"its version resource cannot be read: {e}"]
        if found:
            sys.stderr.write(f"{path}: {'; '.join(found)}; the project's version is {version}. tolvex_program "
                             "(cmake/tolvex.cmake) links ui/program_version.rc.in into it.\n")
            failed = True
        else:
            print(f"{path}: carries version {version}")
    if failed:
        fail_build(paths)


if __name__ == "__main__":
    main()
