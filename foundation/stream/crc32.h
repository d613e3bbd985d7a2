// stream::crc32: the CRC-32 of ZIP (reflected polynomial 0xEDB88320,
// register preset to all ones, result complemented). Blocks are folded eight
// bytes at a time with eight tables derived from the polynomial
// ("slicing by 8"), which keeps the check off the extraction's critical path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/stream/check_value.h"

namespace stream {

class crc32 : public check_value {
public:
    void update(const void* data, std::size_t count) override { register_ = fold(register_, data, count); }
    void update(std::uint8_t byte) { register_ = step(register_, byte); }
    std::uint32_t value() const override { return ~register_; }
    void reset() override { register_ = preset; }

    // The raw register operations, for users that keep their own register
    // (the ZIP cipher's key schedule).
    static constexpr std::uint32_t preset = 0xFFFFFFFFu;
    static std::uint32_t step(std::uint32_t reg, std::uint8_t byte);
    static std::uint32_t fold(std::uint32_t reg, const void* data, std::size_t count);

    // One-shot CRC-32 of a block.
    static std::uint32_t of(const void* data, std::size_t count) { return ~fold(preset, data, count); }

private:
    std::uint32_t register_ = preset;
};

}  // namespace stream
