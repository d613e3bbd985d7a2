// algorithm::msb_bit_input: the bit source of the block-sorting decoders
// (Quorvel, BZip2), whose streams are read most significant bit first.
//
// It reads compressed bytes where the source holds them (the source's
// peek() view) into a 64-bit buffer, eight bytes per load: `bits` holds
// `count` unread bits in its low end, the oldest highest. A decoder takes
// bits straight from the buffer after fill(), which tops it up to at least
// 56 bits, or with whatever is left at the end of the input (what a short
// stream means is the decoder's to say). The view is consumed when the
// next one is fetched, and finish() leaves the whole bytes loaded but not
// used to whoever reads the source next.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/stream/input.h"

namespace algorithm {

class msb_bit_input {
public:
    static constexpr unsigned filled_bits = 56;

    void start(stream::input& in) {
        in_ = &in;
        view_ = nullptr;
        length_ = position_ = 0;
        ended_ = false;
        bits = 0;
        count = 0;
    }

    void fill() {
        while (count < filled_bits) {
            if (length_ - position_ >= 8) {
                std::uint64_t word;
                std::memcpy(&word, view_ + position_, 8);
                if constexpr (std::endian::native == std::endian::little)
                    word = __builtin_bswap64(word);
                const unsigned bytes = (63 - count) >> 3;
                bits = bits << (8 * bytes) | word >> (64 - 8 * bytes);
                count += 8 * bytes;
                position_ += bytes;
                return;
            }
            if (position_ == length_) {
                if (ended_)
                    return;
                fetch();
                continue;
            }
            bits = bits << 8 | view_[position_++];
            count += 8;
        }
    }

    // The stream has ended (as far as they are still in the view).
    void finish() {
        const std::size_t unused = std::min<std::size_t>(count / 8, position_);
        in_->consume(std::uint32_t(position_ - unused));
        view_ = nullptr;
        length_ = position_ = 0;
        count = 0;
    }

    std::uint64_t bits = 0;
    unsigned count = 0;

private:
    static constexpr std::uint32_t view_size = 65536;

    void fetch() {
        in_->consume(std::uint32_t(position_));
        const stream::block view = in_->peek(view_size);
        view_ = view.data();
        length_ = view.size();
        position_ = 0;
        ended_ = view.empty();
    }

    stream::input* in_ = nullptr;
    const std::uint8_t* view_ = nullptr;
    std::size_t length_ = 0;
    std::size_t position_ = 0;
    bool ended_ = false;
};

}  // namespace algorithm
