#!/bin/sh
# Makes the ZIP fixtures with the real writers, into the folder given as $1:
#   tree/                 the source tree every archive is made from
#   <producer>_<feature>.zip
# Every archive of the tree must extract to exactly tree/ (files, bytes and
# modification times). The encrypted ones use the password "secret".
# The tree is rebuilt from a fixed seed, so runs are repeatable; the archives
# themselves may differ between runs (encryption headers are random).
set -eu
out=$1
rm -rf "$out"
mkdir -p "$out/tree"
cd "$out"
python=/usr/bin/python3

# ---- the tree ----------------------------------------------------------------
$python - <<'PY'
import os, random
random.seed(4)
os.makedirs('tree/docs/deep/nested', exist_ok=True)
os.makedirs('tree/empty folder', exist_ok=True)
def put(name, data):
    with open(os.path.join('tree', name), 'wb') as f:
        f.write(data)
words = [b'archive', b'folder', b'settings', b'extract', b'window', b'the', b'of', b'and', b'stub']
text = b' '.join(random.choice(words) for _ in range(300000))
put('hello.txt', b'Hello, world!\r\n')
put('empty.txt', b'')
put('docs/readme.md', b'# Readme\n' + text[:5000])
put('docs/deep/nested/noise.bin', bytes(random.getrandbits(8) for _ in range(200000)))
put('docs/deep/nested/text.txt', text)
put('with space.txt', b'spaces in the name\n' * 100)
put('caf\xc3\xa9.txt'.encode('latin-1').decode('utf-8'), b'a name above ASCII\n')
PY
# Even seconds: DOS times have two-second steps.
find tree -type f -exec touch -d '2021-03-04 05:06:08' {} +
touch -d '2019-12-31 23:59:58' tree/hello.txt

# ---- Info-ZIP zip ----------------------------------------------------------------
(cd tree && zip -q -r -X -0 ../infozip_stored.zip .)
(cd tree && zip -q -r -X -9 ../infozip_deflated.zip .)
(cd tree && zip -q -r -X -P secret ../infozip_encrypted.zip .)
# Written to a pipe, zip cannot seek back: sizes and CRCs go into data
# descriptors, also for the encrypted entries.
(cd tree && zip -q -r -X - . | cat > ../infozip_stream.zip)
(cd tree && zip -q -r -X -P secret - . | cat > ../infozip_stream_encrypted.zip)
(cd tree && zip -q -r -X ../infozip_comment.zip . && echo "an archive comment" | zip -q -z ../infozip_comment.zip)
# Read from standard input: one entry named "-". By default zip marks such a
# stream as ZIP64 (version 45), which the reader refuses; -fz- keeps it
# plain.
zip -q -X -fz- - - < tree/docs/deep/nested/text.txt | cat > infozip_stdin.zip
zip -q -X - - < tree/docs/deep/nested/text.txt | cat > infozip_stdin_zip64.zip

# ---- 7-Zip ---------------------------------------------------------------------------
(cd tree && 7zz a -bso0 -bsp0 -tzip -mm=Deflate -mx=9 ../7zz_deflated.zip . >/dev/null)
(cd tree && 7zz a -bso0 -bsp0 -tzip -mm=Copy ../7zz_stored.zip . >/dev/null)
(cd tree && 7zz a -bso0 -bsp0 -tzip -mm=Deflate -psecret -mem=ZipCrypto ../7zz_encrypted.zip . >/dev/null)
(cd tree && 7zz a -bso0 -bsp0 -tzip -mm=BZip2 ../7zz_bzip2.zip docs/deep/nested/text.txt >/dev/null)
(cd tree && 7zz a -bso0 -bsp0 -tzip -mm=LZMA ../7zz_lzma.zip docs/deep/nested/text.txt >/dev/null)
(cd tree && 7zz a -bso0 -bsp0 -tzip -psecret -mem=AES256 ../7zz_aes.zip hello.txt >/dev/null)

# ---- libarchive bsdtar ------------------------------------------------------------------
(cd tree && bsdtar --format zip -cf ../bsdtar_deflated.zip .)
(cd tree && bsdtar --format zip --options zip:compression=store -cf ../bsdtar_stored.zip .)

# ---- Python zipfile -----------------------------------------------------------------------
$python - <<'PY'
import os, zipfile, time

def add_tree(z, compression):
    for root, dirs, files in os.walk('tree'):
        dirs.sort()
        rel = os.path.relpath(root, 'tree')
        if rel != '.':
            z.write(root, rel + '/')
        for name in sorted(files):
            path = os.path.join(root, name)
            z.write(path, os.path.relpath(path, 'tree'), compress_type=compression)

with zipfile.ZipFile('python_deflated.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    add_tree(z, zipfile.ZIP_DEFLATED)
with zipfile.ZipFile('python_stored.zip', 'w', zipfile.ZIP_STORED) as z:
    add_tree(z, zipfile.ZIP_STORED)

# An unseekable target makes zipfile write data descriptors.
class unseekable:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
    def tell(self): return self.f.tell()
    def seekable(self): return False
with open('python_stream.zip', 'wb') as raw:
    with zipfile.ZipFile(unseekable(raw), 'w', zipfile.ZIP_DEFLATED) as z:
        add_tree(z, zipfile.ZIP_DEFLATED)

# A ZIP64 extra field on a small entry (the sizes stay valid 32-bit values).
with zipfile.ZipFile('python_zip64.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    with z.open('big.txt', 'w', force_zip64=True) as f:
        f.write(b'zip64 ' * 1000)

# No entries at all: just an end record.
with zipfile.ZipFile('python_empty.zip', 'w') as z:
    pass

# The malicious set: each archive holds a harmless entry, then one whose name
# would leave the destination.
evil = {
    'parent': '../evil.txt',
    'deep_parent': 'ok/../../evil.txt',
    'absolute': '/tmp/evil.txt',
    'backslash_parent': '..\\evil.txt',
    'backslash_inside': 'ok\\..\\..\\evil.txt',
    'drive': 'C:/evil.txt',
    'drive_relative': 'C:evil.txt',
    'unc': '//server/share/evil.txt',
    'backslash_absolute': '\\evil.txt',
    'dots': 'ok/.../evil.txt',
}
for tag, name in evil.items():
    with zipfile.ZipFile('evil_%s.zip' % tag, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('harmless.txt', 'harmless\n')
        info = zipfile.ZipInfo('placeholder', date_time=(2020, 1, 1, 0, 0, 0))
        info.filename = name  # bypass zipfile's own clean-up of the name
        z.writestr(info, 'escaped\n')
PY

# ---- JDK jar ----------------------------------------------------------------------------------
# No manifest, so the archive holds exactly the tree; jar writes data
# descriptors for its deflated entries.
jar cfM jar_deflated.zip -C tree .
jar cfM0 jar_stored.zip -C tree .
