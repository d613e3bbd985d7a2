// stream::crc16: CRC-16/ARC, the check value of QVX5 headers and forks
// (reflected polynomial 0xA001, initial value 0, no final XOR). One table
// derived from the polynomial at compile time; a byte per lookup is enough
// for headers and fork data alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/stream/check_value.h"

namespace stream {

class crc16 : public check_value {
public:
    void update(const void* data, std::size_t count) override { register_ = fold(register_, data, count); }
    void update(std::uint8_t byte) { register_ = step(register_, byte); }
    std::uint32_t value() const override { return register_; }
    void reset() override { register_ = 0; }

    static std::uint16_t step(std::uint16_t reg, std::uint8_t byte);
    static std::uint16_t fold(std::uint16_t reg, const void* data, std::size_t count);
    static std::uint16_t of(const void* data, std::size_t count) { return fold(0, data, count); }

private:
    std::uint16_t register_ = 0;
};

}  // namespace stream
