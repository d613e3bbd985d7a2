// The block sort, in two parts.
//
// Rotations as suffixes. A block is turned to its least rotation, which is
// u^k for a Lyndon word u (a word smaller than each of its proper
// rotations). The rotations of a Lyndon word sort exactly as its suffixes
// do when the end of the word counts as smaller than every byte: where one
// suffix is a prefix of the other, the shorter also starts the smaller
// rotation. So sorting the |u| suffixes of u (not the 2n of the block
// written twice) orders the rotations of u; each of them stands k times in
// the block's order, and among equal rotations the one that starts later in
// the block comes first (the order the block written twice gives, which the
// streams have always had).
//
// Induced sorting (SA-IS) of the suffixes: classify every suffix as S
// (smaller than the one after it) or L (larger); sort the leftmost-S
// substrings by inducing from their bucket ends, name them, sort the string
// of names recursively when names repeat, and induce the full order from the
// sorted leftmost-S suffixes. The end of the text is a sentinel no array
// holds; it is smaller than every character, so every comparison stops
// there. Linear time whatever the data: no block makes it degrade.
//
// What keeps it fast: the top level reads the bytes themselves (one byte a
// character, no bounds test per read); the inducing scans find a suffix's
// type from the characters and its bucket instead of a table, and fetch
// the characters they will need a little ahead; the other steps find the
// leftmost-S positions afresh in one backward scan; the recursion lives in
// the upper half of the suffix array.
#include "qvx5/algorithm/quorvel/write/block_sort.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace algorithm::bwt {

namespace {

constexpr std::int32_t empty = -1;
// How far ahead the inducing scans fetch the characters they will read:
// far enough to hide a trip to the outer caches, near enough to stay in the
// inner one.
constexpr std::int32_t fetch_ahead = 16;

// Asks for the characters an inducing scan reads for suffix p. A prefetch
// never faults, so an empty slot or the first suffix may ask for an address
// before the text: no test for them; the address is formed as an integer
// because such a pointer may not be formed.
template <class Char>
void fetch(const Char* text, std::int32_t p) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(text) +
                                                     std::uintptr_t(std::intptr_t(p - 1) * std::intptr_t(sizeof(Char)))));
}

// Counts the characters of text[0, n) into `count`.
template <class Char>
void count_characters(const Char* text, std::int32_t n, std::int32_t* count) {
    for (std::int32_t i = 0; i < n; ++i)
        ++count[text[i]];
}

// Calls f(i) for every leftmost-S position i (S after an L), last first. A
// suffix's type follows from its character and the type after it, and the
// last suffix is L (the sentinel after it is smaller), so one backward scan
// finds them with no table of types.
template <class Char, class F>
void each_leftmost_s(const Char* text, std::int32_t n, F f) {
    bool next_s = false;
    for (std::int32_t i = n - 2; i >= 0; --i) {
        const bool is_s = text[i] < text[i + 1] || (text[i] == text[i + 1] && next_s);
        if (next_s && !is_s)
            f(i + 1);
        next_s = is_s;
    }
}

// Bucket c holds the suffixes starting with c: [start[c], end[c]).
void bucket_starts(const std::int32_t* count, std::int32_t k, std::int32_t* bucket) {
    std::int32_t sum = 0;
    for (std::int32_t c = 0; c < k; ++c) {
        bucket[c] = sum;
        sum += count[c];
    }
}

void bucket_ends(const std::int32_t* count, std::int32_t k, std::int32_t* bucket) {
    std::int32_t sum = 0;
    for (std::int32_t c = 0; c < k; ++c) {
        sum += count[c];
        bucket[c] = sum;
    }
}

// Calls step(i) for i in [from, to), fetching the characters for the slot
// fetch_ahead further on; the last slots have nothing ahead to fetch and a
// loop of their own, which keeps the bound test out of the main one.
template <class Char, class Step>
void scan_up(const Char* text, const std::int32_t* sa, std::int32_t n, std::int32_t from, std::int32_t to,
             Step step) {
    const std::int32_t fetched = std::min(to, n - fetch_ahead);
    std::int32_t i = from;
    for (; i < fetched; ++i) {
        fetch(text, sa[i + fetch_ahead]);
        step(i);
    }
    for (; i < to; ++i)
        step(i);
}

// Calls step(i) for i from `to` - 1 down to `from`, fetching likewise.
template <class Char, class Step>
void scan_down(const Char* text, const std::int32_t* sa, std::int32_t from, std::int32_t to, Step step) {
    const std::int32_t fetched = std::max(from, fetch_ahead);
    std::int32_t i = to - 1;
    for (; i >= fetched; --i) {
        fetch(text, sa[i - fetch_ahead]);
        step(i);
    }
    for (; i >= from; --i)
        step(i);
}

// From the leftmost-S suffixes in place, the L suffixes left to right,
// then all S suffixes right to left; leaves in l_end where each bucket's L
// part ends and its S part starts.
//
// Left to right, every suffix read is L or leftmost-S, and the suffix
// before such a suffix j is L exactly when its character is not smaller
// than j's. Right to left, the suffix before j is S when its character is
// smaller, or equal and j is S; j is S when it stands in the upper part of
// its bucket, where the S suffixes go, past the bucket's L suffixes.
//
// With few buckets (bytes) the scans go bucket by bucket, so the character
// of the suffix in a slot is the bucket's, never read; with many (names),
// the work per bucket would cost more than that read saves.
template <class Char>
void induce(const Char* text, std::int32_t* sa, std::int32_t n, const std::int32_t* count, std::int32_t k,
            std::int32_t* bucket, std::int32_t* l_end) {
    constexpr bool by_bucket = sizeof(Char) == 1;
    // Places the suffix j before the one in slot i, if it is L; character(j)
    // gives the character of the one in slot i, asked only when j exists.
    const auto induce_l = [&](std::int32_t i, auto character) {
        const std::int32_t j = sa[i] - 1;
        if (j >= 0 && text[j] >= character(j))
            sa[bucket[text[j]]++] = j;
    };
    // Places the suffix j before the one in slot i, if it is S; is_s(c)
    // tells whether the one in slot i, of character c, is S itself.
    const auto induce_s = [&](std::int32_t i, auto character, auto is_s) {
        const std::int32_t j = sa[i] - 1;
        if (j < 0)
            return;
        const std::int32_t c = character(j);
        if (text[j] < c || (text[j] == c && is_s(c)))
            sa[--bucket[text[j]]] = j;
    };
    const auto read = [&](std::int32_t j) { return std::int32_t(text[j + 1]); };

    bucket_starts(count, k, bucket);
    // The sentinel is the smallest suffix: the one before it comes first.
    sa[bucket[text[n - 1]]++] = n - 1;
    if constexpr (by_bucket)
        for (std::int32_t c = 0, start = 0; c < k; start += count[c++])
            scan_up(text, sa, n, start, start + count[c],
                    [&](std::int32_t i) { induce_l(i, [c](std::int32_t) { return c; }); });
    else
        scan_up(text, sa, n, 0, n, [&](std::int32_t i) { induce_l(i, read); });
    // Every L suffix is placed: each bucket's S part starts where its L part ended.
    std::copy(bucket, bucket + k, l_end);
    bucket_ends(count, k, bucket);
    if constexpr (by_bucket)
        for (std::int32_t c = k - 1, end = n; c >= 0; end -= count[c--]) {
            const auto bucket_character = [c](std::int32_t) { return c; };
            scan_down(text, sa, l_end[c], end, [&](std::int32_t i) {
                induce_s(i, bucket_character, [](std::int32_t) { return true; });
            });
            scan_down(text, sa, end - count[c], l_end[c], [&](std::int32_t i) {
                induce_s(i, bucket_character, [](std::int32_t) { return false; });
            });
        }
    else
        scan_down(text, sa, 0, n, [&](std::int32_t i) {
            induce_s(i, read, [&](std::int32_t c) { return i >= l_end[c]; });
        });
}

// Sorts the n suffixes of text[0, n) (characters 0 to k - 1, followed by
// the sentinel) into sa.
template <class Char>
void sort_suffixes(const Char* text, std::int32_t* sa, std::int32_t n, std::int32_t k) {
    if (n == 1) {
        sa[0] = 0;
        return;
    }
    std::vector<std::int32_t> tables(3 * std::size_t(k), 0);
    std::int32_t* const count = tables.data();
    std::int32_t* const bucket = count + k;
    std::int32_t* const l_end = bucket + k;
    count_characters(text, n, count);

    // Leftmost-S positions at their bucket ends, then induce: this sorts
    // the leftmost-S substrings.
    std::fill(sa, sa + n, empty);
    bucket_ends(count, k, bucket);
    std::int32_t n1 = 0;
    each_leftmost_s(text, n, [&](std::int32_t i) {
        sa[--bucket[text[i]]] = i;
        ++n1;
    });
    induce(text, sa, n, count, k, bucket, l_end);

    // Gather them in order: they are the S suffixes (in the upper parts of
    // the buckets) with a larger character before them.
    bucket_ends(count, k, bucket);
    for (std::int32_t c = 0, j = 0; c < k; ++c)
        for (std::int32_t i = l_end[c]; i < bucket[c]; ++i) {
            const std::int32_t p = sa[i];
            if (p > 0 && text[p - 1] > text[p])
                sa[j++] = p;
        }

    // Name them: equal substrings, equal names. Two leftmost-S positions
    // are at least two apart, so position / 2 indexes the upper half
    // uniquely; each substring's length (to the next leftmost-S position,
    // inclusive) waits there first. The last one runs into the sentinel and
    // equals no other: its length is given as 0.
    std::fill(sa + n1, sa + n, empty);
    std::int32_t next = n;
    each_leftmost_s(text, n, [&](std::int32_t i) {
        sa[n1 + i / 2] = next == n ? 0 : next - i + 1;
        next = i;
    });
    std::int32_t names = 0;
    std::int32_t previous = -1;
    std::int32_t previous_length = 0;
    for (std::int32_t i = 0; i < n1; ++i) {
        const std::int32_t position = sa[i];
        const std::int32_t length = sa[n1 + position / 2];
        const bool same = previous >= 0 && length != 0 && length == previous_length &&
                          std::equal(text + position, text + position + length, text + previous);
        if (!same)
            ++names;
        previous = position;
        previous_length = length;
        sa[n1 + position / 2] = names - 1;
    }
    for (std::int32_t i = n - 1, j = n - 1; i >= n1; --i)
        if (sa[i] >= 0)
            sa[j--] = sa[i];

    // Order of the leftmost-S suffixes: by recursion when names repeat.
    std::int32_t* const sa1 = sa;
    std::int32_t* const s1 = sa + n - n1;
    if (names < n1)
        sort_suffixes(s1, sa1, n1, names);
    else
        for (std::int32_t i = 0; i < n1; ++i)
            sa1[s1[i]] = i;

    // Their positions, in order, at their bucket ends; induce the rest.
    std::int32_t j = n1;
    each_leftmost_s(text, n, [&](std::int32_t i) { s1[--j] = i; });
    for (std::int32_t i = 0; i < n1; ++i)
        sa1[i] = s1[sa1[i]];
    std::fill(sa + n1, sa + n, empty);
    bucket_ends(count, k, bucket);
    for (std::int32_t i = n1 - 1; i >= 0; --i) {
        const std::int32_t p = sa[i];
        sa[i] = empty;
        sa[--bucket[text[p]]] = p;
    }
    induce(text, sa, n, count, k, bucket, l_end);
}

// Where the block's least rotation starts (the first one, if several are
// equal) and the length of its root: the least rotation is u^(n / |u|) for
// a Lyndon word u. Found by Lyndon factorisation of the block written
// twice: the last factor to start in the first copy starts the least
// rotation, and what follows it to the end is a prefix of u u u ..., so
// the scan for that factor runs to the end with period |u|. A scan that
// has read a whole rotation (n bytes) with a period dividing n has found
// it (a power of a Lyndon word is the least rotation) and need not read on.
struct rotation {
    std::uint32_t start;
    std::uint32_t root;
};

rotation least_rotation(const std::uint8_t* twice, std::uint32_t n) {
    std::uint32_t i = 0;
    rotation least{0, n};
    while (i < n) {
        least.start = i;
        std::uint32_t j = i + 1;
        std::uint32_t k = i;
        const auto scan = [&](std::uint32_t end) {
            while (j < end && twice[k] <= twice[j]) {
                k = twice[k] < twice[j] ? i : k + 1;
                ++j;
            }
        };
        scan(i + n);
        if (j == i + n && n % (j - k) == 0)
            return {i, j - k};
        scan(2 * n);
        least.root = j - k;
        while (i <= k)
            i += j - k;
    }
    return least;
}

}  // namespace

std::uint32_t sort_rotations(const std::uint8_t* block, std::uint32_t n, std::uint8_t* last) {
    if (n == 0)
        return 0;
    // The least rotation is a stretch of the block written twice.
    const auto twice = std::make_unique_for_overwrite<std::uint8_t[]>(2 * std::size_t(n));
    std::memcpy(twice.get(), block, n);
    std::memcpy(twice.get() + n, block, n);
    const auto [turn, root] = least_rotation(twice.get(), n);
    // The byte before a rotation of u is the last of u, so text[-1] is
    // read for the rotation at 0: a least rotation at the block's start
    // is taken from the second copy, with the first before it.
    const std::uint8_t* const text = twice.get() + (turn > 0 ? turn : n);
    const std::uint32_t repeats = n / root;

    const auto sa = std::make_unique_for_overwrite<std::int32_t[]>(root);
    sort_suffixes(text, sa.get(), std::int32_t(root), 256);

    // The block's own start is the rotation of u at (n - turn) mod |u|, and
    // the last of its equal rotations.
    const std::uint32_t own = (n - turn) % root;
    std::uint32_t primary = 0;
    std::uint8_t* out = last;
    for (std::uint32_t row = 0; row < root; ++row) {
        const std::int32_t position = sa[row];
        if (std::uint32_t(position) == own)
            primary = row * repeats + repeats - 1;
        const std::uint8_t c = text[position - 1];
        if (repeats == 1)
            *out++ = c;
        else
            out = std::fill_n(out, repeats, c);
    }
    return primary;
}

}  // namespace algorithm::bwt
