// The BZip2 engine. Sections: the block CRC, input bitstream, Huffman
// tables, a block's symbols, the stream.
//
// A stream is "BZh" and a digit (the block size in 100 000 bytes), then
// blocks, each behind a 48-bit mark with its CRC, its primary row, the
// bytes it uses, up to six Huffman tables with a selector per 50 symbols,
// and symbols: zero runs (bijective base 2, digits RUNA and RUNB), the
// other move-to-front values, and the end of the block. After the last
// block a second 48-bit mark and the combined CRC of the blocks.
//
// Why it is fast: input is read where it lies (the source's peek() view)
// into a 64-bit bit buffer, eight bytes per load
// (foundation/algorithm/msb_bit_input.h); a symbol is looked up
// with its first 10 bits in one probe (codes are at most 20 bits, longer
// ones are found by their canonical ranges). Sorting blocks back, the
// run-length stage and the worker beside the decoding are shared with the
// Quorvel decoder (foundation/algorithm/block_sort.h). Output is staged in
// 64 KiB and folded into the block's CRC there.
#include "zip/algorithm/bzip2/decompressor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "foundation/algorithm/block_sort.h"
#include "foundation/algorithm/msb_bit_input.h"
#include "foundation/un/exception.h"

namespace algorithm::bzip2 {

namespace {

constexpr const char* where = "algorithm::bzip2::decompressor";

[[noreturn]] void fail(const char* what) { throw algorithm::exception(what, where); }
[[noreturn]] void fail_overrun() { fail("block overrun"); }

constexpr std::uint32_t staging_size = 65536;

constexpr std::uint64_t block_mark = 0x314159265359;   // the digits of pi
constexpr std::uint64_t stream_end_mark = 0x177245385090;  // of the square root of pi
constexpr std::uint32_t block_unit = 100000;
constexpr unsigned symbols_per_selector = 50;
constexpr unsigned most_tables = 6;
constexpr unsigned most_selectors = 32767;  // a 15-bit count
constexpr unsigned longest_code = 20;
constexpr unsigned alphabet = 258;  // 256 values less one, RUNA, RUNB, end
// One probe resolves every code of up to 10 bits: most of real data's.
constexpr unsigned lookup_bits = 10;

// ---- The block CRC ---------------------------------------------------------------
//
// CRC-32 with the polynomial 0x04C11DB7 taken most significant bit first,
// the register preset to all ones and the result complemented. The table is
// derived from the polynomial at compile time.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k)
            r = r & 0x80000000u ? r << 1 ^ 0x04C11DB7u : r << 1;
        t[i] = r;
    }
    return t;
}
constexpr std::array<std::uint32_t, 256> crc_table = make_crc_table();

std::uint32_t fold_crc(std::uint32_t reg, const std::uint8_t* data, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        reg = reg << 8 ^ crc_table[(reg >> 24) ^ data[i]];
    return reg;
}

// What runs once a block or a stream (headers, tables) is marked cold: the
// compiler keeps it small, the stubs' budget being what it is, and the
// symbols' loop fast.

// ---- Huffman tables ------------------------------------------------------------------
//
// A first level of 2^10 entries, each the symbol above its code length (0:
// no code of up to 10 bits starts there), and the canonical ranges of every
// length for the longer codes: codes of one length are consecutive numbers
// starting at `first`, their symbols listed in order from `offset`.
struct table {
    std::array<std::uint16_t, 1u << lookup_bits> fast;
    std::array<std::uint32_t, longest_code + 1> first;
    std::array<std::uint32_t, longest_code + 1> count;
    std::array<std::uint16_t, longest_code + 1> offset;
    std::array<std::uint16_t, alphabet> sorted;
};

[[gnu::cold]] void build_table(table& t, const std::uint8_t* lengths, unsigned n) {
    t.count.fill(0);
    for (unsigned i = 0; i < n; ++i)
        ++t.count[lengths[i]];
    std::uint32_t code = 0;
    std::uint16_t at = 0;
    for (unsigned len = 1; len <= longest_code; ++len) {
        t.first[len] = code;
        t.offset[len] = at;
        code += t.count[len];
        at = std::uint16_t(at + t.count[len]);
        // The codes of this length must fit in it.
        if (code > (1u << len))
            fail("bad code lengths");
        code <<= 1;
    }
    std::array<std::uint16_t, longest_code + 1> next = t.offset;
    for (unsigned i = 0; i < n; ++i)
        t.sorted[next[lengths[i]]++] = std::uint16_t(i);
    t.fast.fill(0);
    for (unsigned len = 1; len <= lookup_bits; ++len) {
        for (std::uint32_t k = 0; k < t.count[len]; ++k) {
            const std::uint32_t c = t.first[len] + k;
            const std::uint16_t entry = std::uint16_t(t.sorted[t.offset[len] + k] << 5 | len);
            const unsigned span = lookup_bits - len;
            std::fill_n(t.fast.data() + (c << span), std::size_t(1) << span, entry);
        }
    }
}

}  // namespace

class decompressor::engine final : block_sort::pipeline::source {
public:
    engine()
        : staging_(std::make_unique_for_overwrite<std::uint8_t[]>(staging_size)),
          tables_(std::make_unique<std::array<table, most_tables>>()),
          selectors_(std::make_unique<std::uint8_t[]>(most_selectors)) {}

    void start(stream::input& in) {
        pipeline_.start();
        input_.start(in);
        state_ = state::header;
    }

    std::uint64_t produce(stream::output& out, std::uint64_t limit);

private:
    std::uint32_t take(unsigned n);

    // ---- Blocks ---------------------------------------------------------------------
    using block = block_sort::block;

    void read_stream_header();
    bool decode(block& b) override;
    std::uint64_t output(block& b, stream::output& out) override;
    void read_tables(unsigned& used, unsigned& selectors);
    void decode_symbols(block& b, unsigned used, unsigned selectors);
    bool another_stream();

    algorithm::msb_bit_input input_;

    std::uint32_t block_limit_ = 0;
    std::uint32_t combined_ = 0;  // of the blocks written
    std::uint32_t expected_combined_ = 0;
    std::array<std::uint8_t, 256> values_{};  // the bytes the block uses, in order

    std::unique_ptr<std::uint8_t[]> staging_;
    std::unique_ptr<std::array<table, most_tables>> tables_;
    std::unique_ptr<std::uint8_t[]> selectors_;

    block_sort::pipeline pipeline_;  // last: it ends before what its walks use

    enum class state { header, blocks, done } state_ = state::header;
};

// ---- Input bitstream ---------------------------------------------------------------

// The next n bits (at most 32).
inline std::uint32_t decompressor::engine::take(unsigned n) {
    if (input_.count < n) {
        input_.fill();
        if (input_.count < n)
            fail("unexpected end of compressed data");
    }
    input_.count -= n;
    return std::uint32_t(input_.bits >> input_.count) & std::uint32_t((std::uint64_t(1) << n) - 1);
}

// ---- Blocks ------------------------------------------------------------------------

[[gnu::cold]] void decompressor::engine::read_stream_header() {
    const std::uint32_t magic = take(24);
    const std::uint32_t digit = take(8);
    if (magic != 0x425A68 || digit < '1' || digit > '9')  // "BZh"
        fail("not a BZip2 stream");
    block_limit_ = (digit - '0') * block_unit;
    combined_ = 0;
}

// The next block, decoded and checked; false at the stream's end mark.
[[gnu::cold]] bool decompressor::engine::decode(block& b) {
    const std::uint64_t mark = std::uint64_t(take(24)) << 24 | take(24);
    if (mark == stream_end_mark) {
        expected_combined_ = take(32);
        return false;
    }
    if (mark != block_mark)
        fail("bad block header");
    b.randomised = false;
    const std::uint32_t crc = take(32);
    if (take(1) != 0)
        fail("randomised blocks are not supported");
    b.primary = take(24);
    unsigned used;
    unsigned selectors;
    read_tables(used, selectors);
    decode_symbols(b, used, selectors);
    if (!block_sort::prepare(b))
        fail_overrun();
    b.check = crc;  // compared when the block is written
    return true;
}

// The bytes used, the tables and the selectors.
[[gnu::cold]] void decompressor::engine::read_tables(unsigned& used, unsigned& selectors) {
    const std::uint32_t ranges = take(16);
    used = 0;
    for (unsigned r = 0; r < 16; ++r) {
        if (!(ranges >> (15 - r) & 1))
            continue;
        const std::uint32_t bytes = take(16);
        for (unsigned k = 0; k < 16; ++k) {
            if (bytes >> (15 - k) & 1)
                values_[used++] = std::uint8_t(r * 16 + k);
        }
    }
    if (used == 0)
        fail("bad block: no bytes used");
    const unsigned tables = take(3);
    selectors = take(15);
    if (tables < 2 || tables > most_tables || selectors == 0)
        fail("bad selectors");
    // Each selector is a move-to-front position in unary.
    std::array<std::uint8_t, most_tables> order = {0, 1, 2, 3, 4, 5};
    for (unsigned i = 0; i < selectors; ++i) {
        unsigned j = 0;
        while (take(1) != 0) {
            if (++j == tables)
                fail("bad selectors");
        }
        const std::uint8_t t = order[j];
        std::memmove(order.data() + 1, order.data(), j);
        order[0] = t;
        selectors_[i] = t;
    }
    // Each table's code lengths: a start, then per symbol changes of one.
    const unsigned symbols = used + 2;
    std::array<std::uint8_t, alphabet> lengths;
    for (unsigned t = 0; t < tables; ++t) {
        unsigned length = take(5);
        for (unsigned i = 0; i < symbols; ++i) {
            for (;;) {
                if (length < 1 || length > longest_code)
                    fail("bad code lengths");
                if (take(1) == 0)
                    break;
                length = take(1) == 0 ? length + 1 : length - 1;
            }
            lengths[i] = std::uint8_t(length);
        }
        build_table((*tables_)[t], lengths.data(), symbols);
    }
}

// Decodes the symbols into the block's array, undoing move-to-front and
// zero runs; sets the block's length. The bit buffer lives in locals here:
// the byte stores could alias the members.
void decompressor::engine::decode_symbols(block& b, unsigned used, unsigned selectors) {
    if (b.capacity < block_limit_)
        block_sort::grow(b, block_limit_);
    std::uint8_t* const bytes = b.bytes.get();
    const std::uint32_t limit = block_limit_;
    std::array<std::uint8_t, 256> mtf;
    std::memcpy(mtf.data(), values_.data(), used);
    const unsigned end = used + 1;

    std::uint64_t bits = input_.bits;
    unsigned count = input_.count;
    // The next code of a table, from 20 bits (zeros past the input's end,
    // which no code may reach into).
    auto symbol = [&](const table& t) {
        if (count < longest_code) {
            input_.bits = bits;
            input_.count = count;
            input_.fill();
            bits = input_.bits;
            count = input_.count;
        }
        const std::uint32_t peek = count >= longest_code
                                       ? std::uint32_t(bits >> (count - longest_code)) & 0xFFFFF
                                       : std::uint32_t(bits << (longest_code - count)) & 0xFFFFF;
        const std::uint16_t entry = t.fast[peek >> (longest_code - lookup_bits)];
        unsigned length = entry & 31;
        unsigned s = entry >> 5;
        if (length == 0) [[unlikely]] {
            for (length = lookup_bits + 1;; ++length) {
                if (length > longest_code)
                    fail("bad code");
                const std::uint32_t k = (peek >> (longest_code - length)) - t.first[length];
                if (k < t.count[length]) {
                    s = t.sorted[t.offset[length] + k];
                    break;
                }
            }
        }
        if (length > count)
            fail("unexpected end of compressed data");
        count -= length;
        return s;
    };

    std::uint32_t length = 0;
    std::uint64_t run = 0;
    std::uint64_t weight = 1;
    unsigned selector = 0;
    for (;;) {
        if (selector == selectors)
            fail("bad selectors");
        const table& t = (*tables_)[selectors_[selector++]];
        for (unsigned n = 0; n < symbols_per_selector; ++n) {
            const unsigned s = symbol(t);
            if (s <= 1) {
                // RUNA and RUNB: digits 1 and 2 of a zero run's length in
                // bijective base 2, checked as it grows.
                run += weight << s;
                weight <<= 1;
                if (run > limit - length)
                    fail_overrun();
                continue;
            }
            if (run != 0) {
                std::memset(bytes + length, mtf[0], std::size_t(run));
                length += std::uint32_t(run);
                run = 0;
                weight = 1;
            }
            if (s == end) {
                input_.bits = bits;
                input_.count = count;
                b.length = length;
                return;
            }
            if (s > end || length == limit)
                fail_overrun();
            const unsigned v = s - 1;
            const std::uint8_t byte = mtf[v];
            std::memmove(mtf.data() + 1, mtf.data(), v);
            mtf[0] = byte;
            bytes[length++] = byte;
        }
    }
}

std::uint64_t decompressor::engine::output(block& b, stream::output& out) {
    std::uint32_t crc = 0xFFFFFFFFu;
    const std::uint64_t made = block_sort::undo_runs(b, staging_.get(), staging_size,
                                                     [&](const std::uint8_t* data, std::uint32_t count) {
                                                         crc = fold_crc(crc, data, count);
                                                         out.write(data, count);
                                                     });
    if (made == ~std::uint64_t(0))
        fail_overrun();  // the count would lie past the block
    if (~crc != b.check)
        fail("CRC checksum mismatch; output data is invalid");
    combined_ = (combined_ << 1 | combined_ >> 31) ^ b.check;
    return made;
}

// ---- The stream ------------------------------------------------------------------------
//
// Blocks of at most 900 000 bytes go through the shared pipeline: beside a
// worker where there is a second processor, else two at a time in turn.
// After a stream's end mark and combined CRC the input is byte-aligned; a
// stream that follows ("BZh") is decoded next.

[[gnu::cold]] bool decompressor::engine::another_stream() {
    input_.count -= input_.count % 8;
    if (input_.count < 24)
        input_.fill();
    return input_.count >= 24 && (std::uint32_t(input_.bits >> (input_.count - 24)) & 0xFFFFFF) == 0x425A68;
}

std::uint64_t decompressor::engine::produce(stream::output& out, std::uint64_t limit) {
    if (state_ == state::done)
        return stream::unknown;
    if (state_ == state::header) {
        read_stream_header();
        state_ = state::blocks;
    }
    bool ended;
    const std::uint64_t written = pipeline_.produce(*this, out, limit, true, 2, ended);
    if (!ended)
        return written;
    out.flush();
    if (expected_combined_ != combined_)
        fail("CRC checksum mismatch; output data is invalid");
    if (another_stream()) {
        state_ = state::header;
    } else {
        input_.finish();
        state_ = state::done;
    }
    return written;
}

decompressor::decompressor() : engine_(std::make_unique<engine>()) {}
decompressor::~decompressor() = default;

void decompressor::start(stream::input& source) {
    algorithm::decompressor::start(source);
    engine_->start(source);
}

std::uint64_t decompressor::produce(stream::output& target, std::uint64_t limit) {
    return engine_->produce(target, limit);
}

}  // namespace algorithm::bzip2
