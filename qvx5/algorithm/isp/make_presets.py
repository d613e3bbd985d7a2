#!/usr/bin/env python3
"""Makes presets.cpp: the five preset codes of ISP (QVX5 method 13).

The format fixes that there are five presets, each with two literal/length
codes of 321 lengths and a distance code of 11, 13 or 14 lengths, all
complete, and a few of their values (FORCED below); the rest is ours. The
rule, applied here once and committed as its output:

1. Each preset is trained on one kind of data (KINDS): the symbols our own
   encoder uses on those files, parsed with the reach of the preset's
   distance code (11 symbols: 1024 bytes, 13: 4096, 14: 8192), counted by
   tools/isp_counts. Every symbol's count gets 1 added, so every symbol has
   a code.
2. Ideal lengths are -log2 of each symbol's share of what the forced values
   leave, rounded, and held to 2..17 (17 keeps a length in one nibble of the
   packed table; the format allows up to 18).
3. The forced values are set, and the free lengths are adjusted until the
   code is exactly complete: while it is over-full, the free symbol that
   frees most room per bit of cost is lengthened; while room is left, the
   free symbol that gains most per unit of room is shortened, taking no
   more room than is left.
4. The three codes of a preset must fit the decoder's tree pool (1795
   nodes for codes longer than 12 bits); if they do not, step 2 uses a
   lower cap.

The training files are taken from the machine the script runs on, sorted
by path, up to LIMIT bytes per kind; which files they were is printed.

Usage: make_presets.py BUILD/tools/isp_counts/isp_counts > presets.cpp
"""
import glob
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
LIMIT = 8 << 20
LITERALS = 321
MAX_NODES = 1795


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def source_code():
    out = subprocess.run(["git", "-C", REPO, "ls-files", "*.cpp", "*.h"], capture_output=True, text=True,
                         check=True).stdout.split()
    return [os.path.join(REPO, p) for p in out]


# preset: (kind, distance symbols, files)
KINDS = {
    1: ("executables: ELF programs in /usr/bin", 11,
        lambda: [p for p in glob.glob("/usr/bin/*") if os.path.isfile(p) and is_elf(p)]),
    2: ("source code: this repository's C++ sources", 13, source_code),
    3: ("English text: licence texts and copyright notices", 14,
        lambda: glob.glob("/usr/share/common-licenses/*") + glob.glob("/usr/share/doc/*/copyright")),
    4: ("office-like documents: HTML and XML files", 11,
        lambda: glob.glob("/usr/share/**/*.html", recursive=True) + glob.glob("/usr/share/**/*.xml", recursive=True)),
    5: ("already compressed data: gzip files", 11, lambda: glob.glob("/usr/share/doc/**/*.gz", recursive=True)),
}

# What the format gives: (preset, code, first symbol) -> lengths.
FORCED = {
    (1, "distance", 0): [5, 6, 3, 3, 3, 3, 3, 3, 3, 4, 6],
    (1, "first", 0): [4, 5, 7, 8, 8, 9, 9, 9],
    (4, "distance", 0): [3, 6, 5, 4, 2, 3, 3, 3, 4, 4, 6],
}


def pick(files):
    chosen, total = [], 0
    for path in sorted(set(files)):
        if not os.path.isfile(path) or os.path.islink(path):
            continue
        size = os.path.getsize(path)
        if size == 0 or total + size > LIMIT:
            continue
        chosen.append(path)
        total += size
    return chosen, total


def counts(tool, reach, files):
    if tool == "-":  # no training: every symbol alike (to build the counting tool the first time)
        return [[0] * LITERALS, [0] * LITERALS, [0] * 17]
    lines = subprocess.run([tool, str(reach)] + files, capture_output=True, text=True, check=True).stdout.splitlines()
    return [[int(x) for x in line.split()] for line in lines]


def lengths(count, forced, cap):
    n = len(count)
    total = 1 << cap
    fixed = dict(forced)
    room = total - sum(1 << (cap - l) for l in fixed.values())
    free = [s for s in range(n) if s not in fixed]
    weight = {s: count[s] + 1 for s in free}
    share = sum(weight.values())
    length = dict(fixed)
    for s in free:
        ideal = -math.log2(weight[s] / share * room / total)
        length[s] = min(cap, max(2, round(ideal)))
    used = lambda: sum(1 << (cap - length[s]) for s in range(n))
    while used() > total:
        s = max((s for s in free if length[s] < cap), key=lambda s: (1 << (cap - length[s] - 1)) / weight[s])
        length[s] += 1
    while used() < total:
        left = total - used()
        options = [s for s in free if length[s] > 2 and (1 << (cap - length[s])) <= left]
        if not options:
            raise SystemExit("cannot complete the code")
        s = max(options, key=lambda s: weight[s] / (1 << (cap - length[s])))
        length[s] -= 1
    return [length[s] for s in range(n)]


def canonical(ls):
    code, step, previous, codes = 0, 0, 0, {}
    for length in range(1, 33):
        for s, l in enumerate(ls):
            if l != length:
                continue
            code = (code + step) & 0xFFFFFFFF
            if length != previous:
                step, previous = 1 << (32 - length), length
            codes[s] = int(f"{code:032b}"[::-1], 2)
    return codes


def tree_nodes(ls):
    codes = canonical(ls)
    prefixes = set()
    for s, l in enumerate(ls):
        for bits in range(12, l + 1):
            if l > 12:
                prefixes.add((bits, codes[s] & ((1 << bits) - 1)))
    return len(prefixes)


def main():
    tool = sys.argv[1]
    presets = {}
    for index, (kind, distances, finder) in KINDS.items():
        files, size = pick(finder())
        reach = 1 << (distances - 1)
        first, second, distance = counts(tool, reach, files)
        print(f"preset {index}: {kind}, {len(files)} files, {size} bytes, reach {reach}", file=sys.stderr)
        for cap in range(17, 11, -1):
            forced = lambda code: {s0 + i: l for (p, c, s0), ls in FORCED.items() if p == index and c == code
                                   for i, l in enumerate(ls)}
            codes = (lengths(first, forced("first"), cap), lengths(second, forced("second"), cap),
                     lengths(distance[:distances], forced("distance"), cap))
            if sum(tree_nodes(c) for c in codes) <= MAX_NODES:
                break
        presets[index] = (kind, distances, codes)
    emit(presets)


def emit(presets):
    print("// Made by make_presets.py (its text gives the rule and the training data);")
    print("// do not edit. Each preset: the lengths of its first and second")
    print("// literal/length codes (321 each) and of its distance code, two to a")
    print("// byte, length - 2 in each nibble, the low nibble first.")
    print('#include "qvx5/algorithm/isp/code.h"')
    print()
    print("namespace algorithm::isp {")
    print()
    print("namespace {")
    print()
    print("struct packed_preset {")
    print("    unsigned distance_count;")
    print("    std::uint8_t nibbles[(2 * literal_symbols + 14 + 1) / 2];")
    print("};")
    print()
    print("constexpr packed_preset presets[preset_count] = {")
    for index in sorted(presets):
        kind, distances, codes = presets[index]
        values = codes[0] + codes[1] + codes[2]
        values += [2] * (len(values) % 2)
        packed = [(values[i] - 2) | (values[i + 1] - 2) << 4 for i in range(0, len(values), 2)]
        print(f"    // {index}: {kind}")
        print(f"    {{{distances}, {{")
        for i in range(0, len(packed), 16):
            print("        " + " ".join(f"0x{b:02X}," for b in packed[i:i + 16]))
        print("    }},")
    print("};")
    print()
    print("}  // namespace")
    print()
    print("preset preset_lengths(unsigned index) {")
    print("    const packed_preset& packed = presets[index - 1];")
    print("    preset p{};")
    print("    p.distance_count = packed.distance_count;")
    print("    auto length = [&](unsigned i) { return std::uint8_t((packed.nibbles[i / 2] >> (i % 2 * 4) & 15) + 2); };")
    print("    for (unsigned i = 0; i < literal_symbols; ++i) {")
    print("        p.first[i] = length(i);")
    print("        p.second[i] = length(literal_symbols + i);")
    print("    }")
    print("    for (unsigned i = 0; i < p.distance_count; ++i)")
    print("        p.distance[i] = length(2 * literal_symbols + i);")
    print("    return p;")
    print("}")
    print()
    print("}  // namespace algorithm::isp")


if __name__ == "__main__":
    main()
