#include "foundation/algorithm/bit_input.h"

#include "foundation/un/exception.h"

namespace algorithm {

namespace {

// Views of about one block; the bytes before the read position stay
// unconsumed across views, so that the whole bytes still in the bit buffer
// can be left to whoever reads the source next.
constexpr std::size_t in_block = 32768;
constexpr std::size_t in_keep = bit_input::word_bytes;

}  // namespace

void bit_input::start(stream::input& source) {
    in = &source;
    data = nullptr;
    position = length = 0;
    ended = false;
    overread = 0;
    bits = 0;
    count = 0;
}

void bit_input::fail_truncated() const { throw algorithm::exception("unexpected end of compressed data", where_); }

// Consumes what the bit buffer has taken, but for the last few bytes, and
// looks at what follows; the data has ended when nothing new comes.
void bit_input::fetch() {
    const std::size_t keep = position < in_keep ? position : in_keep;
    const std::size_t held = keep + (length - position);
    in->consume(std::uint32_t(position - keep));
    const stream::block view = in->peek(std::uint32_t(held + in_block));
    data = view.data();
    length = view.size();
    position = keep;
    ended = length <= held;
}

void bit_input::refill_slow() {
    while (length - position < word_bytes && !ended)
        fetch();
    if (length - position >= word_bytes) {
        refill();
        return;
    }
    while (count <= refilled_bits) {
        if (position < length)
            bits |= word(data[position++]) << count;
        else
            ++overread;
        count += 8;
    }
    // More padding than the bit buffer holds means some of it was consumed.
    if (overread > word_bytes)
        fail_truncated();
}

void bit_input::return_whole_bytes() {
    unsigned bytes = count / 8;
    const unsigned padding = bytes < overread ? bytes : overread;
    overread -= padding;
    bytes -= padding;
    position -= bytes;
    bits = 0;
    count = 0;
    if (overread != 0)
        fail_truncated();
}

void bit_input::finish() {
    return_whole_bytes();
    in->consume(std::uint32_t(position));
    data = nullptr;
    position = length = 0;
}

}  // namespace algorithm
