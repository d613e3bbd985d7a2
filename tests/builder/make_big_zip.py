#!/usr/bin/env python3
"""Writes a ZIP64 archive larger than 4 GiB quickly and sparsely.

Python's zipfile writes it (so the format is a real writer's): one stored
entry of zeros a little over 4 GiB, then a small text entry whose local
header lies past 4 GiB. The zeros never touch the disk: runs of zero bytes
are skipped with a seek, leaving a hole in the file.

usage: make_big_zip.py OUT.zip
"""
import sys
import zipfile

ZEROS_SIZE = (4 << 30) + (3 << 20) + 12345  # past 4 GiB, not a round number
CHUNK = 16 << 20


class SparseFile:
    """A file object that seeks over all-zero writes."""

    def __init__(self, path):
        self.file = open(path, "wb")
        self.zero = bytes(CHUNK)

    def write(self, data):
        if len(data) == CHUNK and data == self.zero:
            self.file.seek(len(data), 1)
            return len(data)
        return self.file.write(data)

    def seek(self, *args):
        return self.file.seek(*args)

    def tell(self):
        return self.file.tell()

    def seekable(self):
        return True

    def flush(self):
        self.file.flush()

    def close(self):
        # A hole at the very end would leave the file short.
        end = self.file.seek(0, 2)
        self.file.truncate(end)
        self.file.close()


def main():
    out = SparseFile(sys.argv[1])
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED, allowZip64=True) as archive:
        info = zipfile.ZipInfo("zeros.bin", date_time=(2026, 1, 2, 3, 4, 6))
        with archive.open(info, "w", force_zip64=True) as entry:
            left = ZEROS_SIZE
            while left:
                piece = min(left, CHUNK)
                entry.write(out.zero if piece == CHUNK else bytes(piece))
                left -= piece
        archive.writestr(zipfile.ZipInfo("after.txt", date_time=(2026, 1, 2, 3, 4, 8)),
                         b"The entry past 4 GiB.\n")
    out.close()


if __name__ == "__main__":
    main()
