// SHA-1 as FIPS 180 gives it: 64-byte blocks, 80 steps in four groups of
// twenty, big-endian words, the length in bits appended after a 0x80 byte.
// HMAC and PBKDF2 follow RFC 2104 and RFC 8018 on top of it.
#include "zip/algorithm/sha1/sha1.h"

#include <algorithm>
#include <cstring>

#include "zip/algorithm/instructions.h"

#ifdef TOLVEX_CRYPTO_INSTRUCTIONS
#include <immintrin.h>
#endif

namespace algorithm {

namespace {

// The step constants of the four groups: the integer part of 2^30 times the
// square roots of 2, 3, 5 and 10, that is the integer square root of
// n * 2^60 (which still fits in 64 bits). The vectors in the tests pin them.
constexpr std::uint32_t root_constant(std::uint64_t n) {
    const std::uint64_t target = n << 60;
    std::uint64_t root = 0;
    for (std::uint64_t bit = std::uint64_t(1) << 31; bit != 0; bit >>= 1) {
        if ((root | bit) * (root | bit) <= target)
            root |= bit;
    }
    return std::uint32_t(root);
}
constexpr std::uint32_t step_constants[4] = {root_constant(2), root_constant(3), root_constant(5), root_constant(10)};

constexpr std::uint32_t rotate(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

std::uint32_t load_be(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// ---- SHA extensions ------------------------------------------------------------
//
// The state is kept as A..D in one register (A in the top lane, as the
// instructions want it) and E in the top lane of another. Each SHA1RNDS4
// takes four steps of one group; SHA1NEXTE makes the E of the next four
// (A of four steps before, rotated) and adds it to their message words;
// SHA1MSG1, an XOR and SHA1MSG2 make the next four words of the schedule
// from the last sixteen, kept as a ring of four registers.

#ifdef TOLVEX_CRYPTO_INSTRUCTIONS

#define TOLVEX_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3,sse2")))

struct sha_lanes {
    __m128i abcd, before, e;  // before: abcd four steps ago
    __m128i words[4];         // the schedule's last sixteen words
};

// Groups first..first+4 of four steps each, all with step function F.
template <int F>
TOLVEX_SHA_TARGET inline void twenty_steps(sha_lanes& s, int first) {
#pragma GCC unroll 5
    for (int i = first; i < first + 5; ++i) {
        __m128i& w = s.words[i & 3];
        if (i >= 4) {
            w = _mm_sha1msg1_epu32(w, s.words[(i + 1) & 3]);
            w = _mm_sha1msg2_epu32(_mm_xor_si128(w, s.words[(i + 2) & 3]), s.words[(i + 3) & 3]);
        }
        const __m128i e = i == 0 ? _mm_add_epi32(s.e, w) : _mm_sha1nexte_epu32(s.before, w);
        s.before = s.abcd;
        s.abcd = _mm_sha1rnds4_epu32(s.abcd, e, F);
    }
}

TOLVEX_SHA_TARGET void compress_ni(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks) {
    // Reverses a block's sixteen bytes: big-endian words, the first on top.
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607, 0x08090a0b0c0d0e0f);
    sha_lanes s;
    s.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    s.e = _mm_set_epi32(int(state[4]), 0, 0, 0);
    for (; blocks != 0; --blocks, data += 64) {
        const __m128i abcd = s.abcd, e = s.e;
        for (int i = 0; i < 4; ++i)
            s.words[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), reverse);
        twenty_steps<0>(s, 0);
        twenty_steps<1>(s, 5);
        twenty_steps<2>(s, 10);
        twenty_steps<3>(s, 15);
        s.e = _mm_sha1nexte_epu32(s.before, e);
        s.abcd = _mm_add_epi32(s.abcd, abcd);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(s.abcd, 0x1B));
    state[4] = std::uint32_t(_mm_extract_epi32(s.e, 3));
}

#endif

}  // namespace

sha1::sha1() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0} {}

void sha1::compress(const std::uint8_t* data, std::size_t blocks) {
#ifdef TOLVEX_CRYPTO_INSTRUCTIONS
    if (instructions::sha()) {
        compress_ni(state_, data, blocks);
        return;
    }
#endif
    for (; blocks != 0; --blocks, data += block_size)
        compress_by_steps(data);
}

void sha1::compress_by_steps(const std::uint8_t* block) {
    // The message schedule kept as a ring of its last sixteen words.
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = load_be(block + 4 * i);
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    const auto step = [&](int i, std::uint32_t f, std::uint32_t k) {
        std::uint32_t word;
        if (i < 16) {
            word = w[i];
        } else {
            word = rotate(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
            w[i & 15] = word;
        }
        const std::uint32_t next = rotate(a, 5) + f + e + k + word;
        e = d;
        d = c;
        c = rotate(b, 30);
        b = a;
        a = next;
    };
    int i = 0;
    for (; i < 20; ++i)
        step(i, (b & c) | (~b & d), step_constants[0]);
    for (; i < 40; ++i)
        step(i, b ^ c ^ d, step_constants[1]);
    for (; i < 60; ++i)
        step(i, (b & c) | (b & d) | (c & d), step_constants[2]);
    for (; i < 80; ++i)
        step(i, b ^ c ^ d, step_constants[3]);
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

void sha1::update(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t held = std::size_t(length_ % block_size);
    length_ += count;
    if (held != 0) {
        const std::size_t take = std::min(count, block_size - held);
        std::memcpy(pending_ + held, bytes, take);
        bytes += take;
        count -= take;
        held += take;
        if (held < block_size)
            return;
        compress(pending_, 1);
    }
    const std::size_t whole = count / block_size;
    compress(bytes, whole);
    bytes += whole * block_size;
    count -= whole * block_size;
    if (count != 0)
        std::memcpy(pending_, bytes, count);
}

sha1::digest sha1::finish() {
    const std::uint64_t bits = length_ * 8;
    static constexpr std::uint8_t padding[block_size] = {0x80};
    const std::size_t held = std::size_t(length_ % block_size);
    update(padding, held < 56 ? 56 - held : 120 - held);
    std::uint8_t tail[8];
    for (int i = 0; i < 8; ++i)
        tail[i] = std::uint8_t(bits >> (56 - 8 * i));
    update(tail, 8);
    digest out;
    for (std::size_t i = 0; i < digest_size; ++i)
        out[i] = std::uint8_t(state_[i / 4] >> (24 - 8 * (i % 4)));
    return out;
}

sha1::digest sha1::of(const void* data, std::size_t count) {
    sha1 h;
    h.update(data, count);
    return h.finish();
}

// ---- HMAC ------------------------------------------------------------------------

void hmac_sha1::set_key(const void* key, std::size_t length) {
    // A key longer than a block is replaced by its digest (RFC 2104).
    std::uint8_t padded[sha1::block_size] = {};
    if (length > sha1::block_size) {
        const sha1::digest hashed = sha1::of(key, length);
        std::memcpy(padded, hashed.data(), hashed.size());
    } else if (length != 0) {
        std::memcpy(padded, key, length);
    }
    constexpr std::uint8_t inner_pad = 0x36, outer_pad = 0x5C;
    for (std::uint8_t& byte : padded)
        byte ^= inner_pad;
    inner_start_ = sha1();
    inner_start_.update(padded, sizeof padded);
    for (std::uint8_t& byte : padded)
        byte ^= inner_pad ^ outer_pad;
    outer_start_ = sha1();
    outer_start_.update(padded, sizeof padded);
    inner_ = inner_start_;
}

sha1::digest hmac_sha1::finish() {
    const sha1::digest inner = inner_.finish();
    sha1 outer = outer_start_;
    outer.update(inner.data(), inner.size());
    inner_ = inner_start_;
    return outer.finish();
}

sha1::digest hmac_sha1::of(const void* key, std::size_t key_length, const void* data, std::size_t count) {
    hmac_sha1 mac(key, key_length);
    mac.update(data, count);
    return mac.finish();
}

// ---- PBKDF2 ------------------------------------------------------------------------

void pbkdf2_hmac_sha1(const void* password, std::size_t password_length, const void* salt, std::size_t salt_length,
                      std::uint32_t rounds, std::uint8_t* key, std::size_t length) {
    hmac_sha1 mac(password, password_length);
    for (std::uint32_t index = 1; length != 0; ++index) {
        // T_i = U_1 ^ ... ^ U_rounds, U_1 = HMAC(salt || INT(i)), U_j = HMAC(U_j-1).
        const std::uint8_t big_endian_index[4] = {std::uint8_t(index >> 24), std::uint8_t(index >> 16),
                                                  std::uint8_t(index >> 8), std::uint8_t(index)};
        mac.update(salt, salt_length);
        mac.update(big_endian_index, 4);
        sha1::digest u = mac.finish();
        sha1::digest t = u;
        for (std::uint32_t round = 1; round < rounds; ++round) {
            mac.update(u.data(), u.size());
            u = mac.finish();
            for (std::size_t i = 0; i < t.size(); ++i)
                t[i] ^= u[i];
        }
        const std::size_t take = std::min(length, t.size());
        std::memcpy(key, t.data(), take);
        key += take;
        length -= take;
    }
}

}  // namespace algorithm
