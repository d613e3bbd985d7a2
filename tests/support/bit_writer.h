// Packs hand-made compressed streams bit by bit, as the LZ77 decoders read
// them (algorithm::bit_input): values least significant bit first, prefix
// codes first bit first (their most significant bit). Deflate's and ISP's
// tests add their formats' records on top.
//   bit_writer w; w.bits(1, 1); w.code(0x30 + 'a', 8); w.bytes()
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_support {

class bit_writer {
public:
    void bits(unsigned value, unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            bit(value >> i & 1);
    }
    void code(unsigned value, unsigned n) {
        for (unsigned i = n; i-- > 0;)
            bit(value >> i & 1);
    }
    // Zero bits up to the next byte boundary.
    void align() {
        while (count_ % 8 != 0)
            bit(0);
    }
    void byte(std::uint8_t b) { bits(b, 8); }
    // The stream so far, its last byte filled up with zero bits.
    std::vector<std::uint8_t> bytes() {
        align();
        return out_;
    }

private:
    void bit(unsigned b) {
        if (count_ % 8 == 0)
            out_.push_back(0);
        out_.back() |= std::uint8_t(b << (count_ % 8));
        ++count_;
    }
    std::vector<std::uint8_t> out_;
    std::size_t count_ = 0;
};

}  // namespace test_support
