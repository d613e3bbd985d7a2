// MD5 as RFC 1321 gives it: 64-byte blocks, four rounds of sixteen steps,
// little-endian words, the length in bits appended after a 0x80 byte.
#include "qvx5/algorithm/md5/md5.h"

#include <algorithm>
#include <cstring>

namespace algorithm {

namespace {

// The sine table: entry i is the integer part of 2^32 × |sin(i + 1)|. It is
// derived at compile time from that rule; the tests' RFC vectors pin it.
constexpr std::array<std::uint32_t, 64> sines = [] {
    std::array<std::uint32_t, 64> t{};
    for (int i = 0; i < 64; ++i) {
        // sin by its Taylor series around the nearest multiple of 2π, in
        // long double: exact enough for all 32 bits (checked by the vectors).
        long double x = i + 1;
        const long double two_pi = 6.283185307179586476925286766559L;
        while (x > two_pi / 2)
            x -= two_pi;
        long double term = x, sum = x;
        for (int n = 1; n < 30; ++n) {
            term *= -x * x / ((2 * n) * (2 * n + 1));
            sum += term;
        }
        if (sum < 0)
            sum = -sum;
        t[i] = std::uint32_t(sum * 4294967296.0L);
    }
    return t;
}();

// Per round, the left rotations of its four steps (they repeat).
constexpr int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr std::uint32_t rotate(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

std::uint32_t load(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

md5::md5() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476} {}

void md5::compress(const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = load(block + 4 * i);
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f;
        int k;
        switch (round) {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (d & b) | (~d & c); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        const std::uint32_t next = b + rotate(a + f + sines[i] + x[k], shifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void md5::update(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t held = std::size_t(length_ % 64);
    length_ += count;
    if (held != 0) {
        const std::size_t take = std::min(count, 64 - held);
        std::memcpy(pending_ + held, bytes, take);
        bytes += take;
        count -= take;
        held += take;
        if (held < 64)
            return;
        compress(pending_);
    }
    for (; count >= 64; bytes += 64, count -= 64)
        compress(bytes);
    std::memcpy(pending_, bytes, count);
}

md5::digest md5::finish() {
    const std::uint64_t bits = length_ * 8;
    static constexpr std::uint8_t padding[64] = {0x80};
    const std::size_t held = std::size_t(length_ % 64);
    update(padding, held < 56 ? 56 - held : 120 - held);
    std::uint8_t tail[8];
    for (int i = 0; i < 8; ++i)
        tail[i] = std::uint8_t(bits >> (8 * i));
    update(tail, 8);
    digest out;
    for (int i = 0; i < 16; ++i)
        out[i] = std::uint8_t(state_[i / 4] >> (8 * (i % 4)));
    return out;
}

md5::digest md5::of(const void* data, std::size_t count) {
    md5 m;
    m.update(data, count);
    return m.finish();
}

}  // namespace algorithm
