"""The parts of a 32- or 64-bit Windows program's PE image that the build's
checks read: its data directories and the file offset of an address.

Used by check_imports.py (the import table), check_manifest.py and
check_version.py (the resource tree).
"""
import os
import struct
import sys

IMPORT_DIRECTORY = 1
RESOURCE_DIRECTORY = 2


class NotAProgram(Exception):
    pass


class PeImage:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise NotAProgram("no DOS header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise NotAProgram("no PE header")
        self._sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        self._directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
        if self._directories < optional:
            raise NotAProgram(f"unknown optional header magic {magic:#x}")
        self._section_table = optional + optional_size

    def directory(self, index):
        """The address and size of a data directory; (0, 0) when absent."""
        count = struct.unpack_from("<I", self.data, self._directories - 4)[0]
        if count <= index:
            return 0, 0
        return struct.unpack_from("<II", self.data, self._directories + 8 * index)

    def offset(self, rva):
        """The file offset of a relative virtual address."""
        for i in range(self._sections):
            virtual_size, address, raw_size, raw = struct.unpack_from("<IIII", self.data, self._section_table + 40 * i + 8)
            if address <= rva < address + max(virtual_size, raw_size):
                return raw + rva - address
        raise NotAProgram(f"address {rva:#x} lies in no section")


def resource(data, type_id, name_id):
    """The bytes of the first language of a resource given by numbers, or None."""
    image = PeImage(data)
    root_rva = image.directory(RESOURCE_DIRECTORY)[0]
    if not root_rva:
        return None
    root = image.offset(root_rva)

    def entry(table, wanted):
        named, numbered = struct.unpack_from("<HH", data, table + 12)
        for i in range(named + numbered):
            ident, target = struct.unpack_from("<II", data, table + 16 + 8 * i)
            if wanted is None or (not ident & 0x80000000 and ident == wanted):
                return target
        return None

    level = root
    for wanted in (type_id, name_id, None):
        target = entry(level, wanted)
        if target is None:
            return None
        if wanted is not None and not target & 0x80000000:
            raise NotAProgram("a resource directory entry points at data too early")
        level = root + (target & 0x7FFFFFFF)
    rva, size = struct.unpack_from("<II", data, level)
    start = image.offset(rva)
    return data[start:start + size]


def fail_build(paths):
    """Removes the programs a check refused, so that the next build does not
    take them for up to date, and ends the check with a failure."""
    for path in paths:
        if os.path.exists(path):
            os.remove(path)
    sys.exit(1)
