#include "qvx5/algorithm/quorvel/write/stream_writer.h"

#include <bit>
#include <cstring>
#include <numeric>

#include "qvx5/algorithm/quorvel/write/block_sort.h"

namespace algorithm::quorvel {

namespace {
constexpr std::uint32_t buffer_size = 65536;
}

stream_writer::stream_writer(stream::output& target)
    : target_(target), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(buffer_size)) {}

// ---- Arithmetic encoder ------------------------------------------------------------

void stream_writer::encode(frequency_model& m, unsigned k) {
    const std::uint32_t low = std::accumulate(m.freq.begin(), m.freq.begin() + k, std::uint32_t(0));
    const std::uint32_t scale = range_ / m.total;
    low_ += std::uint64_t(scale) * low;
    range_ = low + m.freq[k] < m.total ? scale * m.freq[k] : range_ - scale * low;
    while (range_ <= renormalise_at) {
        range_ <<= 1;
        low_ <<= 1;
        if (++staged_ == 8)
            shift_byte();
    }
    m.update(k);
}

// `bits` bits of value with the bit model, least significant first.
void stream_writer::number(std::uint32_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i)
        encode(bit_model_, (value >> i) & 1);
}

void stream_writer::shift_byte() {
    const std::uint32_t top = std::uint32_t(low_ >> precision);  // eight bits and a carry
    low_ &= (std::uint64_t(1) << precision) - 1;
    staged_ = 0;
    if (top == 0xFF) {
        ++pending_;
        return;
    }
    const unsigned carry = top >> 8;
    // The interval starts below 2^25 in the first window, so the first byte
    // is below 0x80 and no carry reaches past it.
    if (has_cache_)
        put(std::uint8_t(cache_ + carry));
    for (; pending_ != 0; --pending_)
        put(std::uint8_t(0xFF + carry));
    cache_ = std::uint8_t(top);
    has_cache_ = true;
}

void stream_writer::put(std::uint8_t byte) {
    buffer_[used_++] = byte;
    if (used_ == buffer_size) {
        target_.write(buffer_.get(), used_);
        used_ = 0;
    }
}

// ---- The stream --------------------------------------------------------------------------

void stream_writer::header(std::uint32_t first, std::uint32_t second, std::uint32_t size_field) {
    number(first, 8);
    number(second, 8);
    number(size_field, block_exponent_bits);
}

void stream_writer::begin_block(bool randomised, std::uint32_t primary, unsigned exponent) {
    encode(bit_model_, 0);
    encode(bit_model_, randomised ? 1 : 0);
    number(primary, exponent);
    models_.reset();
}

void stream_writer::selector(unsigned s) { encode(models_.selector, s); }

void stream_writer::value(unsigned s, unsigned offset) {
    selector(s);
    encode(models_.value[s - first_value_selector], offset);
}

namespace {

// A zero run's length in bijective base 2, least significant digit first.
void add_run(std::vector<std::uint16_t>& codes, std::uint32_t run) {
    while (run != 0) {
        const unsigned digit = 2 - (run & 1);
        codes.push_back(std::uint16_t(digit - 1));
        run = (run - digit) >> 1;
    }
}

}  // namespace

void prepared_block::prepare(std::uint8_t* bytes, std::uint32_t length, bool randomise) {
    randomised = randomise;
    if (randomise)
        flip_randomised(bytes, length);
    if (last.size() < length)
        last.resize(length);
    primary = bwt::sort_rotations(bytes, length, last.data());
    codes.clear();
    codes.reserve(length);
    std::uint8_t table[256];
    std::iota(table, table + 256, std::uint8_t(0));
    std::uint32_t run = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t c = last[i];
        if (table[0] == c) {
            ++run;
            continue;
        }
        add_run(codes, run);
        run = 0;
        const auto v = unsigned(static_cast<const std::uint8_t*>(std::memchr(table + 1, c, 255)) - table);
        std::memmove(table + 1, table, v);
        table[0] = c;
        codes.push_back(std::uint16_t(v + 1));
    }
    add_run(codes, run);
}

void stream_writer::block(std::uint8_t* bytes, std::uint32_t length, unsigned exponent, bool randomised) {
    prepared_.prepare(bytes, length, randomised);
    block(prepared_, exponent);
}

void stream_writer::block(const prepared_block& prepared, unsigned exponent) {
    begin_block(prepared.randomised, prepared.primary, exponent);
    for (const std::uint16_t code : prepared.codes) {
        if (code == 0)
            selector(selector_run_one);
        else if (code == 1)
            selector(selector_run_two);
        else
            put_value(code - 1u);
    }
    end_block();
}

void stream_writer::put_value(unsigned v) {
    if (v == 1) {
        selector(selector_one);
        return;
    }
    const unsigned s = unsigned(std::bit_width(v)) + 1;  // v in [2^(s-2), 2^(s-1))
    value(s, v - (1u << (s - 2)));
}

// Ends the stream with the low end written in full (the bits above the
// window, then the 26-bit window itself): the decoder reads exactly that far,
// so the last byte is the one that holds the window's last bit.
void stream_writer::end(std::uint32_t crc) {
    encode(bit_model_, 1);
    number(crc, 32);
    const int bytes = staged_ + precision <= 32 ? 4 : 5;
    for (int i = 0; i < bytes; ++i) {
        low_ <<= 8 - staged_;
        staged_ = 8;
        shift_byte();
    }
    put(cache_);
    for (; pending_ != 0; --pending_)
        put(0xFF);
    if (used_ != 0)
        target_.write(buffer_.get(), used_);
    used_ = 0;
}

}  // namespace algorithm::quorvel
