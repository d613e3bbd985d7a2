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

namespace {

constexpr unsigned below_bits = 10;
constexpr unsigned frequency_bits = 11;

// Symbol k's interval in m as prepared_block::symbols keeps it; m then
// counts k. The decoder updates its models with the same update().
std::uint32_t interval(frequency_model& m, unsigned k) {
    const std::uint32_t below = std::accumulate(m.freq.begin(), m.freq.begin() + k, std::uint32_t(0));
    const std::uint32_t packed = below | m.freq[k] << below_bits | m.total << (below_bits + frequency_bits);
    m.update(k);
    return packed;
}

}  // namespace

void stream_writer::encode(frequency_model& m, unsigned k) { encode(interval(m, k)); }

void stream_writer::encode(std::uint32_t packed) {
    const std::uint32_t below = packed & ((1u << below_bits) - 1);
    const std::uint32_t frequency = (packed >> below_bits) & ((1u << frequency_bits) - 1);
    const std::uint32_t total = packed >> (below_bits + frequency_bits);
    const std::uint32_t scale = range_ / total;
    low_ += std::uint64_t(scale) * below;
    range_ = below + frequency < total ? scale * frequency : range_ - scale * below;
    while (range_ <= renormalise_at) {
        range_ <<= 1;
        low_ <<= 1;
        if (++staged_ == 8)
            shift_byte();
    }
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

// The symbols of one block's move-to-front output, modelled as the decoder
// will model them.
class block_modeller {
public:
    explicit block_modeller(std::vector<std::uint32_t>& symbols) : symbols_(symbols) {}

    // A zero run's length in bijective base 2, least significant digit first.
    void run(std::uint32_t length) {
        while (length != 0) {
            const unsigned digit = 2 - (length & 1);
            selector(digit == 1 ? selector_run_one : selector_run_two);
            length = (length - digit) >> 1;
        }
    }

    // A move-to-front value v of 1 or more.
    void value(unsigned v) {
        if (v == 1) {
            selector(selector_one);
            return;
        }
        const unsigned s = unsigned(std::bit_width(v)) + 1;  // v in [2^(s-2), 2^(s-1))
        selector(s);
        symbols_.push_back(interval(models_.value[s - first_value_selector], v - (1u << (s - 2))));
    }

    void end() { selector(selector_end); }

private:
    void selector(unsigned s) { symbols_.push_back(interval(models_.selector, s)); }

    std::vector<std::uint32_t>& symbols_;
    block_models models_;
};

}  // namespace

void prepared_block::prepare(std::uint8_t* bytes, std::uint32_t length, bool randomise) {
    randomised = randomise;
    if (randomise)
        flip_randomised(bytes, length);
    if (last.size() < length)
        last.resize(length);
    primary = bwt::sort_rotations(bytes, length, last.data());
    symbols.clear();
    block_modeller out(symbols);
    std::uint8_t table[256];
    std::iota(table, table + 256, std::uint8_t(0));
    std::uint32_t run = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t c = last[i];
        if (table[0] == c) {
            ++run;
            continue;
        }
        out.run(run);
        run = 0;
        const auto v = unsigned(static_cast<const std::uint8_t*>(std::memchr(table + 1, c, 255)) - table);
        std::memmove(table + 1, table, v);
        table[0] = c;
        out.value(v);
    }
    out.run(run);
    out.end();
}

void stream_writer::block(std::uint8_t* bytes, std::uint32_t length, unsigned exponent, bool randomised) {
    prepared_.prepare(bytes, length, randomised);
    block(prepared_, exponent);
}

void stream_writer::block(const prepared_block& prepared, unsigned exponent) {
    begin_block(prepared.randomised, prepared.primary, exponent);
    for (const std::uint32_t packed : prepared.symbols)
        encode(packed);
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
