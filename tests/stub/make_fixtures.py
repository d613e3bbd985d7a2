#!/usr/bin/env python3
"""Makes the stub tests' ZIP archives with real tools, into the given folder.
Each archive is named after what made it; the files they hold are kept
beside them so the tests can compare what a SEA extracts byte for byte.

  tree/                    readme.txt, data/notes.txt, data/random.bin, data/empty/
  infozip_tree.zip         Info-ZIP zip -r of tree/ (deflated, folder entries)
  7zz_tree.zip             7-Zip of tree/ in ZIP format
  python_three.zip         Python zipfile: first.txt, second.txt, third.txt
  infozip_encrypted.zip    Info-ZIP zip -P (traditional encryption): secret.txt
  python_crc_damaged.zip   Python zipfile, stored entry with one data byte changed

Usage: make_fixtures.py OUTPUT_FOLDER
"""
import os
import random
import shutil
import subprocess
import sys
import zipfile

PASSWORD = "open sesame"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    out = os.path.abspath(sys.argv[1])
    shutil.rmtree(out, ignore_errors=True)
    tree = os.path.join(out, "tree")
    rng = random.Random(5)
    write(os.path.join(tree, "readme.txt"), b"Expanded by the stub tests.\r\n" * 40)
    write(os.path.join(tree, "data", "notes.txt"), b"".join(b"line %d\r\n" % i for i in range(2000)))
    write(os.path.join(tree, "data", "random.bin"), bytes(rng.getrandbits(8) for _ in range(150000)))
    os.makedirs(os.path.join(tree, "data", "empty"))

    subprocess.run(["zip", "-qrX", os.path.join(out, "infozip_tree.zip"), "readme.txt", "data"], cwd=tree, check=True)
    subprocess.run(["7zz", "a", "-bd", "-bso0", "-tzip", os.path.join(out, "7zz_tree.zip"), "readme.txt", "data"],
                   cwd=tree, check=True)

    three = os.path.join(out, "three")
    with zipfile.ZipFile(os.path.join(out, "python_three.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for name in ("first.txt", "second.txt", "third.txt"):
            data = ("new %s\r\n" % name).encode() * 100
            write(os.path.join(three, name), data)
            z.writestr(name, data)

    secret = os.path.join(out, "secret")
    write(os.path.join(secret, "secret.txt"), b"The treasure is under the old oak.\r\n" * 300)
    subprocess.run(["zip", "-qX", "-P", PASSWORD, os.path.join(out, "infozip_encrypted.zip"), "secret.txt"],
                   cwd=secret, check=True)

    damaged = os.path.join(out, "python_crc_damaged.zip")
    content = b"This entry is stored and one of its bytes will be changed.\r\n" * 20
    with zipfile.ZipFile(damaged, "w", zipfile.ZIP_STORED) as z:
        z.writestr("damaged.txt", content)
    with open(damaged, "r+b") as f:
        data = bytearray(f.read())
        at = data.find(content) + 100
        data[at] ^= 0x20
        f.seek(0)
        f.write(data)

    with open(os.path.join(out, "stamp"), "w") as f:
        f.write("made\n")


if __name__ == "__main__":
    main()
