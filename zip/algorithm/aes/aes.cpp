// AES encryption as FIPS-197 gives it, with its S-box and round constants
// derived from their definitions in GF(2^8) rather than typed in: the
// S-box is the multiplicative inverse followed by the affine map, the
// round constants are the powers of x. The standard's vectors in the tests
// pin the result.
#include "zip/algorithm/aes/aes.h"

#include <array>

#include "zip/algorithm/instructions.h"

#ifdef TOLVEX_CRYPTO_INSTRUCTIONS
#include <immintrin.h>
#endif

namespace algorithm {

namespace {

// ---- GF(2^8) modulo x^8 + x^4 + x^3 + x + 1 --------------------------------------

constexpr std::uint8_t times_x(std::uint8_t a) { return std::uint8_t(a << 1 ^ (a & 0x80 ? 0x1B : 0)); }

constexpr std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    for (; b != 0; b >>= 1, a = times_x(a)) {
        if (b & 1)
            product ^= a;
    }
    return product;
}

// a^254, the inverse of a non-zero a (the group has 255 elements); 0 for 0.
constexpr std::uint8_t inverse(std::uint8_t a) {
    if (a == 0)
        return 0;
    std::uint8_t result = 1;
    for (int exponent = 254; exponent != 0; exponent >>= 1, a = multiply(a, a)) {
        if (exponent & 1)
            result = multiply(result, a);
    }
    return result;
}

constexpr std::uint8_t rotate8(std::uint8_t b, int n) { return std::uint8_t(b << n | b >> (8 - n)); }

constexpr std::array<std::uint8_t, 256> s_box = [] {
    std::array<std::uint8_t, 256> s{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t b = inverse(std::uint8_t(x));
        s[x] = std::uint8_t(b ^ rotate8(b, 1) ^ rotate8(b, 2) ^ rotate8(b, 3) ^ rotate8(b, 4) ^ 0x63);
    }
    return s;
}();
// Two entries worked by hand: 0 is taken as its own inverse, so S(0) is
// the map's constant; 1 is its own, so S(1) is 0x1F ^ 0x63.
static_assert(s_box[0] == 0x63 && s_box[1] == 0x7C);

constexpr std::uint32_t rotate(std::uint32_t x, int n) { return x << n | x >> (32 - n); }

// table[r][a]: input byte a of row r after SubBytes, mixed into its output
// column (rows 2s, s, s, 3s for row 0, rotated a row further for each next
// row).
struct round_tables {
    std::uint32_t table[4][256];
    round_tables() {
        for (int a = 0; a < 256; ++a) {
            const std::uint8_t s = s_box[a];
            const std::uint32_t column = std::uint32_t(times_x(s)) | std::uint32_t(s) << 8 | std::uint32_t(s) << 16 |
                                         std::uint32_t(times_x(s) ^ s) << 24;
            for (int r = 0; r < 4; ++r)
                table[r][a] = r == 0 ? column : rotate(column, 8 * r);
        }
    }
};

const round_tables& tables() {
    static const round_tables made;
    return made;
}

std::uint32_t sub_word(std::uint32_t w) {
    return std::uint32_t(s_box[w & 0xFF]) | std::uint32_t(s_box[w >> 8 & 0xFF]) << 8 |
           std::uint32_t(s_box[w >> 16 & 0xFF]) << 16 | std::uint32_t(s_box[w >> 24]) << 24;
}

std::uint32_t load_le(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void count_up(std::uint32_t* counter) {
    // A 64-bit counter: 2^64 blocks are more than any entry holds.
    if (++counter[0] == 0)
        ++counter[1];
}

// ---- AES-NI counter mode ------------------------------------------------------------
//
// The round keys are the schedule's words in memory order, which is the
// byte order the instructions take; so is the counter block. One AESENC
// takes a few cycles to finish but a new one starts every cycle or so, so
// eight independent counters keep the unit busy.

#ifdef TOLVEX_CRYPTO_INSTRUCTIONS

#define TOLVEX_AES_TARGET __attribute__((target("aes,sse2")))

constexpr std::size_t lanes = 8;

TOLVEX_AES_TARGET void xor_key_stream_ni(const std::uint32_t* keys, int rounds, std::uint32_t* counter,
                                         std::uint8_t* data, std::size_t blocks) {
    __m128i key[15];
    for (int r = 0; r <= rounds; ++r)
        key[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + 4 * r));
    const __m128i one = _mm_set_epi32(0, 0, 0, 1);
    __m128i count = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counter));
    while (blocks != 0) {
        const std::size_t n = blocks < lanes ? blocks : lanes;
        __m128i x[lanes];
        for (std::size_t i = 0; i < n; ++i) {
            count = _mm_add_epi64(count, one);
            x[i] = _mm_xor_si128(count, key[0]);
        }
        for (int r = 1; r < rounds; ++r) {
            for (std::size_t i = 0; i < n; ++i)
                x[i] = _mm_aesenc_si128(x[i], key[r]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            auto* at = reinterpret_cast<__m128i*>(data + 16 * i);
            const __m128i stream = _mm_aesenclast_si128(x[i], key[rounds]);
            _mm_storeu_si128(at, _mm_xor_si128(_mm_loadu_si128(at), stream));
        }
        data += 16 * n;
        blocks -= n;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counter), count);
}

#endif

}  // namespace

// The key expansion of FIPS-197 (section 5.2) on little-endian words, so
// RotWord is a rotation right by one byte and the round constant goes into
// the low byte.
aes::aes(const std::uint8_t* key, std::size_t length) {
    tables();
    const int words = int(length / 4);  // Nk: 4, 6 or 8
    rounds_ = words + 6;
    const int total = 4 * (rounds_ + 1);
    for (int i = 0; i < words; ++i)
        keys_[i] = load_le(key + 4 * i);
    std::uint8_t round_constant = 1;
    for (int i = words; i < total; ++i) {
        std::uint32_t t = keys_[i - 1];
        if (i % words == 0) {
            t = sub_word(rotate(t, 24)) ^ round_constant;
            round_constant = times_x(round_constant);
        } else if (words > 6 && i % words == 4) {
            t = sub_word(t);
        }
        keys_[i] = keys_[i - words] ^ t;
    }
}

void aes::encrypt(const std::uint32_t* in, std::uint32_t* out) const {
    const auto& t = tables().table;
    const std::uint32_t* k = keys_;
    std::uint32_t s0 = in[0] ^ k[0], s1 = in[1] ^ k[1], s2 = in[2] ^ k[2], s3 = in[3] ^ k[3];
    // Output column j takes row r from input column j + r (ShiftRows).
    for (int round = 1; round < rounds_; ++round) {
        k += 4;
        const std::uint32_t n0 = t[0][s0 & 0xFF] ^ t[1][s1 >> 8 & 0xFF] ^ t[2][s2 >> 16 & 0xFF] ^ t[3][s3 >> 24] ^ k[0];
        const std::uint32_t n1 = t[0][s1 & 0xFF] ^ t[1][s2 >> 8 & 0xFF] ^ t[2][s3 >> 16 & 0xFF] ^ t[3][s0 >> 24] ^ k[1];
        const std::uint32_t n2 = t[0][s2 & 0xFF] ^ t[1][s3 >> 8 & 0xFF] ^ t[2][s0 >> 16 & 0xFF] ^ t[3][s1 >> 24] ^ k[2];
        const std::uint32_t n3 = t[0][s3 & 0xFF] ^ t[1][s0 >> 8 & 0xFF] ^ t[2][s1 >> 16 & 0xFF] ^ t[3][s2 >> 24] ^ k[3];
        s0 = n0, s1 = n1, s2 = n2, s3 = n3;
    }
    // The last round has no MixColumns.
    k += 4;
    const auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return std::uint32_t(s_box[a & 0xFF]) | std::uint32_t(s_box[b >> 8 & 0xFF]) << 8 |
               std::uint32_t(s_box[c >> 16 & 0xFF]) << 16 | std::uint32_t(s_box[d >> 24]) << 24;
    };
    out[0] = last(s0, s1, s2, s3) ^ k[0];
    out[1] = last(s1, s2, s3, s0) ^ k[1];
    out[2] = last(s2, s3, s0, s1) ^ k[2];
    out[3] = last(s3, s0, s1, s2) ^ k[3];
}

void aes::encrypt(const std::uint8_t* in, std::uint8_t* out) const {
    std::uint32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = load_le(in + 4 * i);
    encrypt(words, words);
    for (int i = 0; i < 16; ++i)
        out[i] = std::uint8_t(words[i / 4] >> (8 * (i % 4)));
}

void aes::xor_key_stream_by_tables(std::uint32_t* counter, std::uint8_t* data, std::size_t blocks) const {
    for (; blocks != 0; --blocks, data += block_size) {
        count_up(counter);
        std::uint32_t stream[4];
        encrypt(counter, stream);
        for (std::size_t b = 0; b < block_size; ++b)
            data[b] ^= std::uint8_t(stream[b / 4] >> (8 * (b % 4)));
    }
}

void aes::xor_key_stream(std::uint32_t* counter, std::uint8_t* data, std::size_t blocks) const {
#ifdef TOLVEX_CRYPTO_INSTRUCTIONS
    if (instructions::aes()) {
        xor_key_stream_ni(keys_, rounds_, counter, data, blocks);
        return;
    }
#endif
    xor_key_stream_by_tables(counter, data, blocks);
}

}  // namespace algorithm
