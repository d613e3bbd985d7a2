// stream::check_value: a running check value over the bytes that pass, the
// one interface behind stream::check_output, so a reader checks its data the
// same way whatever its format uses (CRC-32 for ZIP, CRC-16/ARC for QVX5).
// One virtual call per block; the checks themselves fold whole blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stream {

class check_value {
public:
    virtual ~check_value() = default;
    virtual void update(const void* data, std::size_t count) = 0;
    // The check value of everything given since construction or reset.
    virtual std::uint32_t value() const = 0;
    virtual void reset() = 0;
};

}  // namespace stream
