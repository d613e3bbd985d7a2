// Induced sorting (SA-IS): classify every suffix as S (smaller than the one
// after it) or L (larger); sort the leftmost-S substrings by inducing from
// their bucket ends, name them, sort the string of names recursively when
// names repeat, and induce the full order from the sorted leftmost-S
// suffixes. The text ends in a sentinel smaller than every character, so
// every comparison stops there.
#include "qvx5/algorithm/quorvel/write/block_sort.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace algorithm::bwt {

namespace {

// The top level's text: the block twice over (bytes shifted up by one),
// then the sentinel 0.
struct doubled_text {
    const std::uint8_t* bytes;
    std::int32_t length;  // of the bytes; the sentinel is at this index
    std::int32_t operator[](std::int32_t i) const { return i == length ? 0 : bytes[i] + 1; }
};

// The names of the recursive levels.
struct name_text {
    const std::int32_t* names;
    std::int32_t operator[](std::int32_t i) const { return names[i]; }
};

template <class Text>
void bucket_bounds(const Text& s, std::int32_t n, std::vector<std::int32_t>& bucket, bool ends) {
    std::fill(bucket.begin(), bucket.end(), 0);
    for (std::int32_t i = 0; i < n; ++i)
        ++bucket[std::size_t(s[i])];
    std::int32_t sum = 0;
    for (std::int32_t& b : bucket) {
        sum += b;
        b = ends ? sum : sum - b;
    }
}

template <class Text>
void induce(const Text& s, std::int32_t* sa, std::int32_t n, const std::vector<std::uint8_t>& is_s,
            std::vector<std::int32_t>& bucket) {
    bucket_bounds(s, n, bucket, false);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t j = sa[i] - 1;
        if (sa[i] > 0 && !is_s[std::size_t(j)])
            sa[bucket[std::size_t(s[j])]++] = j;
    }
    bucket_bounds(s, n, bucket, true);
    for (std::int32_t i = n - 1; i >= 0; --i) {
        const std::int32_t j = sa[i] - 1;
        if (sa[i] > 0 && is_s[std::size_t(j)])
            sa[--bucket[std::size_t(s[j])]] = j;
    }
}

// Sorts the n suffixes of s (alphabet 0 to k - 1, s[n - 1] the unique
// smallest character) into sa.
template <class Text>
void sort_suffixes(const Text& s, std::int32_t* sa, std::int32_t n, std::int32_t k) {
    std::vector<std::uint8_t> is_s(std::size_t(n), 0);
    is_s[std::size_t(n - 1)] = 1;
    for (std::int32_t i = n - 2; i >= 0; --i)
        is_s[std::size_t(i)] = s[i] < s[i + 1] || (s[i] == s[i + 1] && is_s[std::size_t(i + 1)]);
    auto leftmost_s = [&](std::int32_t i) { return i > 0 && is_s[std::size_t(i)] && !is_s[std::size_t(i - 1)]; };
    std::vector<std::int32_t> bucket(static_cast<std::size_t>(k));

    // Leftmost-S positions at their bucket ends, then induce: this sorts
    // the leftmost-S substrings.
    bucket_bounds(s, n, bucket, true);
    std::fill(sa, sa + n, -1);
    for (std::int32_t i = 1; i < n; ++i)
        if (leftmost_s(i))
            sa[--bucket[std::size_t(s[i])]] = i;
    induce(s, sa, n, is_s, bucket);

    // Gather them in order and name them: equal substrings, equal names.
    // Two leftmost-S positions are at least two apart, so position / 2
    // indexes the names uniquely in the upper half.
    std::int32_t n1 = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (leftmost_s(sa[i]))
            sa[n1++] = sa[i];
    std::fill(sa + n1, sa + n, -1);
    std::int32_t names = 0;
    std::int32_t previous = -1;
    for (std::int32_t i = 0; i < n1; ++i) {
        const std::int32_t position = sa[i];
        bool differs = false;
        for (std::int32_t d = 0; d < n; ++d) {
            if (previous < 0 || s[position + d] != s[previous + d] ||
                is_s[std::size_t(position + d)] != is_s[std::size_t(previous + d)]) {
                differs = true;
                break;
            }
            if (d > 0 && (leftmost_s(position + d) || leftmost_s(previous + d)))
                break;
        }
        if (differs) {
            ++names;
            previous = position;
        }
        sa[n1 + position / 2] = names - 1;
    }
    for (std::int32_t i = n - 1, j = n - 1; i >= n1; --i)
        if (sa[i] >= 0)
            sa[j--] = sa[i];

    // Order of the leftmost-S suffixes: by recursion when names repeat.
    std::int32_t* const sa1 = sa;
    std::int32_t* const s1 = sa + n - n1;
    if (names < n1)
        sort_suffixes(name_text{s1}, sa1, n1, names);
    else
        for (std::int32_t i = 0; i < n1; ++i)
            sa1[s1[i]] = i;

    // Their positions, in order, at their bucket ends; induce the rest.
    bucket_bounds(s, n, bucket, true);
    for (std::int32_t i = 1, j = 0; i < n; ++i)
        if (leftmost_s(i))
            s1[j++] = i;
    for (std::int32_t i = 0; i < n1; ++i)
        sa1[i] = s1[sa1[i]];
    std::fill(sa + n1, sa + n, -1);
    for (std::int32_t i = n1 - 1; i >= 0; --i) {
        const std::int32_t j = sa[i];
        sa[i] = -1;
        sa[--bucket[std::size_t(s[j])]] = j;
    }
    induce(s, sa, n, is_s, bucket);
}

}  // namespace

std::uint32_t sort_rotations(const std::uint8_t* block, std::uint32_t n, std::uint8_t* last) {
    if (n == 0)
        return 0;
    std::vector<std::uint8_t> twice(2 * std::size_t(n));
    std::memcpy(twice.data(), block, n);
    std::memcpy(twice.data() + n, block, n);
    const std::int32_t length = std::int32_t(2 * n + 1);
    std::vector<std::int32_t> sa(static_cast<std::size_t>(length));
    sort_suffixes(doubled_text{twice.data(), length - 1}, sa.data(), length, 257);

    std::uint32_t primary = 0;
    std::uint32_t row = 0;
    for (const std::int32_t position : sa) {
        if (position >= std::int32_t(n))
            continue;
        if (position == 0)
            primary = row;
        last[row++] = block[position == 0 ? n - 1 : std::uint32_t(position) - 1];
    }
    return primary;
}

}  // namespace algorithm::bwt
