// Sorting a block back, against one plain walk of the same rows: the walk
// is cut into pieces that several walks take in turn and that are joined
// afterwards, and every way the pieces can fall must give the plain walk's
// bytes. Portable, so run on both builds.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/algorithm/block_sort.h"

namespace algorithm::block_sort {
namespace {

using bytes = std::vector<std::uint8_t>;

// The plain walk: each row leads to the row of the next occurrence of its
// byte in sorted order, read from the primary row `length` times (round
// its cycle again when the rows form several cycles).
bytes walked(const bytes& sorted, std::uint32_t primary) {
    std::array<std::uint32_t, 256> start{};
    for (std::uint8_t c : sorted)
        ++start[c];
    std::uint32_t sum = 0;
    for (std::uint32_t& s : start) {
        const std::uint32_t n = s;
        s = sum;
        sum += n;
    }
    std::vector<std::uint32_t> row_of(sorted.size());
    for (std::uint32_t i = 0; i < sorted.size(); ++i)
        row_of[start[sorted[i]]++] = i;
    bytes out;
    std::uint32_t row = row_of[primary];
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        out.push_back(sorted[row]);
        row = row_of[row];
    }
    return out;
}

bytes sorted_back(const bytes& sorted, std::uint32_t primary) {
    block b;
    grow(b, sorted.size());
    std::memcpy(b.bytes.get(), sorted.data(), sorted.size());
    b.length = std::uint32_t(sorted.size());
    b.primary = primary;
    EXPECT_TRUE(prepare(b));
    block* one = &b;
    sort_back(&one, 1);
    return bytes(b.bytes.get(), b.bytes.get() + b.length);
}

bytes random_bytes(std::size_t n, unsigned seed, unsigned alphabet) {
    std::mt19937 random(seed);
    bytes b(n);
    for (std::uint8_t& c : b)
        c = std::uint8_t(random() % alphabet);
    return b;
}

bytes repeated(std::size_t n, const bytes& unit) {
    bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = unit[i % unit.size()];
    return b;
}

TEST(BlockSort, SortingBackGivesThePlainWalksBytes) {
    struct row {
        const char* why;
        bytes sorted;
        std::uint32_t primary;
    };
    const row rows[] = {
        {"below the size where the walk is cut: walked in one piece", random_bytes(16383, 1, 256), 77},
        {"the smallest block cut into pieces", random_bytes(16384, 2, 256), 5000},
        {"random rows: several cycles, pieces on cycles the primary row never meets",
         random_bytes(100000, 3, 256), 12345},
        {"the primary row on a cut, which is then left out", random_bytes(65536, 4, 256), 1024 * 7},
        {"the primary row the first", random_bytes(65536, 5, 256), 0},
        {"the primary row the last", random_bytes(65536, 6, 256), 65535},
        {"few distinct bytes: long runs of equal rows", random_bytes(300000, 7, 3), 299999},
        {"one byte throughout: each row leads to the next", bytes(70000, 'a'), 69999},
        {"a repeated unit: many short cycles", repeated(50000, {'a', 'b', 'c'}), 2},
        {"a block as large as the encoder's default", random_bytes(1 << 20, 8, 64), 1 << 19},
    };
    for (const row& r : rows)
        EXPECT_EQ(sorted_back(r.sorted, r.primary), walked(r.sorted, r.primary)) << r.why;
}

}  // namespace
}  // namespace algorithm::block_sort
