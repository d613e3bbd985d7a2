// Record fields in one byte order.
#include "foundation/stream/binary_output.h"

namespace stream {

void binary_output::write_value(std::uint32_t value, unsigned width) {
    std::uint8_t bytes[4];
    for (unsigned i = 0; i < width; ++i) {
        const unsigned shift = order_ == byte_order::little ? 8 * i : 8 * (width - 1 - i);
        bytes[i] = std::uint8_t(value >> shift);
    }
    target_->write(bytes, width);
}

}  // namespace stream
