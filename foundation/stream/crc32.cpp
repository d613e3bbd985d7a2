// CRC-32: the table method everywhere, folding by carry-less multiplication
// where the processor has it. crc32.h says which is used when.
#include "foundation/stream/crc32.h"

#include <memory>

#if defined(__i386__) || defined(__x86_64__)
#define TOLVEX_CRC32_CLMUL 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace stream {

namespace {

constexpr std::uint32_t polynomial = 0xEDB88320u;  // reflected

constexpr std::array<std::uint32_t, 256> make_byte_table() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? (r >> 1) ^ polynomial : r >> 1;
        t[i] = r;
    }
    return t;
}

}  // namespace

namespace crc32_detail {
constexpr std::array<std::uint32_t, 256> byte_table = make_byte_table();
static_assert(byte_table[1] == 0x77073096u && byte_table[255] == 0x2D02EF8Du);
}  // namespace crc32_detail

namespace {

using crc32_detail::byte_table;

// ---- Tables: slicing by 8 ------------------------------------------------------
//
// slices[k] advances a byte that still has k more bytes to pass through, so
// eight bytes fold in one step. slices[0] is the byte table; the others are
// derived from it on first use.

using slice_tables = std::array<std::array<std::uint32_t, 256>, 8>;

const slice_tables& slices() {
    // Made on the heap: a static array, even zero-filled, would sit in the
    // program file of the 32-bit build.
    static const std::unique_ptr<const slice_tables> tables = [] {
        auto t = std::make_unique<slice_tables>();
        (*t)[0] = byte_table;
        for (std::size_t k = 1; k < 8; ++k)
            for (std::size_t i = 0; i < 256; ++i)
                (*t)[k][i] = ((*t)[k - 1][i] >> 8) ^ byte_table[(*t)[k - 1][i] & 0xFF];
        return t;
    }();
    return *tables;
}

std::uint32_t load_le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t fold_bytes(std::uint32_t reg, const std::uint8_t* p, std::size_t count) {
    for (; count > 0; --count)
        reg = crc32::step(reg, *p++);
    return reg;
}

std::uint32_t fold_tables(std::uint32_t reg, const std::uint8_t* p, std::size_t count) {
    if (count < 16)
        return fold_bytes(reg, p, count);
    const slice_tables& t = slices();
    for (; count >= 8; count -= 8, p += 8) {
        const std::uint32_t one = load_le32(p) ^ reg;
        const std::uint32_t two = load_le32(p + 4);
        reg = t[7][one & 0xFF] ^ t[6][(one >> 8) & 0xFF] ^ t[5][(one >> 16) & 0xFF] ^ t[4][one >> 24] ^
              t[3][two & 0xFF] ^ t[2][(two >> 8) & 0xFF] ^ t[1][(two >> 16) & 0xFF] ^ t[0][two >> 24];
    }
    return fold_bytes(reg, p, count);
}

// ---- Carry-less multiplication ------------------------------------------------------
//
// The register is XORed into the first 16 bytes; four 128-bit lanes then
// take 64 bytes per step, each lane multiplied forward by x^(512±64) mod P
// and XORed with the next 16 bytes. The lanes fold into one (x^(128±64)),
// which takes the remaining whole 16-byte blocks, and a Barrett reduction
// brings 128 bits to the 32-bit register. The constants are powers of x
// modulo the (bit-reflected) polynomial, with P itself and its Barrett
// quotient mu = x^64 / P at the end.

#ifdef TOLVEX_CRC32_CLMUL

constexpr std::size_t clmul_minimum = 64;

bool detect_clmul() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    return (c & bit_PCLMUL) != 0 && (d & bit_SSE2) != 0;
}

const bool has_clmul = detect_clmul();

#define TOLVEX_CLMUL_TARGET __attribute__((target("pclmul,sse2")))

TOLVEX_CLMUL_TARGET inline __m128i load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Multiplies the lane forward by the distance k stands for and adds `next`.
TOLVEX_CLMUL_TARGET inline __m128i forward(__m128i lane, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// `count` is at least clmul_minimum and a multiple of 16.
TOLVEX_CLMUL_TARGET std::uint32_t fold_clmul(std::uint32_t reg, const std::uint8_t* p, std::size_t count) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);  // x^(512+64), x^512 (mod P, reflected)
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);  // x^(128+64), x^128
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);                // x^64
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);   // mu, P
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(reg)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    count -= 64;
    for (; count >= 64; count -= 64, p += 64) {
        x1 = forward(x1, k1k2, load(p));
        x2 = forward(x2, k1k2, load(p + 16));
        x3 = forward(x3, k1k2, load(p + 32));
        x4 = forward(x4, k1k2, load(p + 48));
    }
    x1 = forward(x1, k3k4, x2);
    x1 = forward(x1, k3k4, x3);
    x1 = forward(x1, k3k4, x4);
    for (; count >= 16; count -= 16, p += 16)
        x1 = forward(x1, k3k4, load(p));

    // 128 bits to 64.
    __m128i x2r = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
    x2r = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2r);
    // Barrett reduction to 32.
    x2r = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    x2r = _mm_clmulepi64_si128(_mm_and_si128(x2r, low32), poly, 0x00);
    x1 = _mm_xor_si128(x1, x2r);
    return std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

#endif

}  // namespace

std::uint32_t crc32::fold_by_tables(std::uint32_t reg, const void* data, std::size_t count) {
    return fold_tables(reg, static_cast<const std::uint8_t*>(data), count);
}

bool crc32::folds_by_multiplication() {
#ifdef TOLVEX_CRC32_CLMUL
    return has_clmul;
#else
    return false;
#endif
}

std::uint32_t crc32::fold(std::uint32_t reg, const void* data, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(data);
#ifdef TOLVEX_CRC32_CLMUL
    if (has_clmul && count >= clmul_minimum) {
        const std::size_t whole = count & ~std::size_t(15);
        reg = fold_clmul(reg, p, whole);
        p += whole;
        count -= whole;
    }
#endif
    return fold_tables(reg, p, count);
}

}  // namespace stream
