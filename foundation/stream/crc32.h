// stream::crc32: the CRC-32 of ZIP (reflected polynomial 0xEDB88320,
// register preset to all ones, result complemented).
//
// Blocks of 64 bytes and more are folded with carry-less multiplication
// where the processor has it (PCLMULQDQ, checked once at run time, in the
// 32-bit build too): four 128-bit lanes folded 64 bytes per step, then
// reduced to 32 bits, which keeps the check far below the cost of reading
// the bytes. Elsewhere, and for the short head and tail, eight tables
// derived from the polynomial fold eight bytes per step ("slicing by 8");
// only the byte table is in the program, the other seven are made on first
// use, so a processor that never needs them never pays their 7 KB.
//
// step() is inline: the ZIP cipher's key schedule takes two steps per byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/stream/check_value.h"

namespace stream {

namespace crc32_detail {
// The byte-at-a-time table, derived from the polynomial at compile time.
extern const std::array<std::uint32_t, 256> byte_table;
}  // namespace crc32_detail

class crc32 : public check_value {
public:
    void update(const void* data, std::size_t count) override { register_ = fold(register_, data, count); }
    void update(std::uint8_t byte) { register_ = step(register_, byte); }
    std::uint32_t value() const override { return ~register_; }
    void reset() override { register_ = preset; }

    // The raw register operations, for users that keep their own register
    // (the ZIP cipher's key schedule).
    static constexpr std::uint32_t preset = 0xFFFFFFFFu;
    static std::uint32_t step(std::uint32_t reg, std::uint8_t byte) {
        return crc32_detail::byte_table[(reg ^ byte) & 0xFF] ^ (reg >> 8);
    }
    static std::uint32_t fold(std::uint32_t reg, const void* data, std::size_t count);
    // The same with the tables alone, whatever the processor has (for tests
    // that hold the two ways against each other).
    static std::uint32_t fold_by_tables(std::uint32_t reg, const void* data, std::size_t count);
    // Whether fold() multiplies (the processor has carry-less multiplication).
    static bool folds_by_multiplication();

    // One-shot CRC-32 of a block.
    static std::uint32_t of(const void* data, std::size_t count) { return ~fold(preset, data, count); }

private:
    std::uint32_t register_ = preset;
};

}  // namespace stream
