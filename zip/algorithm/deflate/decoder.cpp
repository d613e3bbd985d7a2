// The Deflate engine; decoder.h explains the design. Sections: constant
// tables, input bitstream, output window, block decoding, the hot loop.
#include "zip/algorithm/deflate/decoder.h"

#include <array>
#include <bit>
#include <cstring>

#include "foundation/un/exception.h"

namespace algorithm::deflate {

using algorithm::zip::huft;
using algorithm::zip::huft_entry;
using algorithm::zip::op_end_of_block;
using algorithm::zip::op_invalid;
using algorithm::zip::op_literal;

static_assert(std::endian::native == std::endian::little, "the bit buffer loads input words as little-endian");

namespace {

constexpr const char* where = "algorithm::deflate::decompressor";

[[noreturn]] void fail(const char* what) { throw algorithm::exception(what, where); }
[[noreturn]] void fail_truncated() { fail("unexpected end of compressed data"); }

// ---- Constant tables -------------------------------------------------------
//
// Derived from the rule of RFC 1951 rather than typed in: the 28 length codes
// 257..284 come in groups of four sharing an extra-bit count (0 for the first
// eight), each base following the previous base's range; code 285 is 258
// exactly. The 30 distance codes come in pairs (0 extra bits for the first
// four). Codes 286 and 287 exist only in fixed blocks and are invalid.

constexpr unsigned distance_codes = 30;

struct base_table {
    std::array<std::uint16_t, 32> base{};
    std::array<std::uint8_t, 32> extra{};
};

constexpr base_table make_length_table() {
    base_table t;
    unsigned base = 3;
    for (unsigned i = 0; i < 28; ++i) {
        t.extra[i] = std::uint8_t(i < 8 ? 0 : (i - 4) / 4);
        t.base[i] = std::uint16_t(base);
        base += 1u << t.extra[i];
    }
    t.base[28] = 258;
    t.extra[28] = 0;
    t.extra[29] = t.extra[30] = op_invalid;
    return t;
}

constexpr base_table make_distance_table() {
    base_table t;
    unsigned base = 1;
    for (unsigned i = 0; i < distance_codes; ++i) {
        t.extra[i] = std::uint8_t(i < 4 ? 0 : (i - 2) / 2);
        t.base[i] = std::uint16_t(base);
        base += 1u << t.extra[i];
    }
    return t;
}

constexpr base_table length_table = make_length_table();
constexpr base_table distance_table = make_distance_table();
static_assert(length_table.base[27] == 227 && length_table.extra[27] == 5);
static_assert(distance_table.base[29] + (1u << distance_table.extra[29]) - 1 == 32768);

constexpr std::array<std::uint8_t, 19> code_length_order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                             11, 4, 12, 3, 13, 2, 14, 1, 15};

// Lookup widths: one probe resolves nearly every code of real data, while the
// tables stay small enough to build quickly for every dynamic block.
constexpr unsigned literal_lookup_bits = 9;
constexpr unsigned distance_lookup_bits = 6;
constexpr unsigned code_length_lookup_bits = 7;
constexpr unsigned fixed_literal_lookup_bits = 7;
constexpr unsigned fixed_distance_lookup_bits = 5;

// ---- Buffer geometry ---------------------------------------------------------
//
// Input: views of about one block; the 8 bytes before the read position stay
// unconsumed across views, so that the whole bytes still in the bit buffer
// can be left to whoever reads the source next.
constexpr std::size_t in_block = 32768;
constexpr std::size_t in_keep = 8;
// Output: 32 KiB of history, then several windows decoded in place so that
// the history is moved only once per `windows_per_pass` windows, then slack
// for a match (258) started just before the end plus an 8-byte copy overrun.
constexpr std::size_t windows_per_pass = 8;
constexpr std::size_t history = decoder::window_size;
constexpr std::size_t out_area = history + windows_per_pass * decoder::window_size;
constexpr std::size_t out_slack = 512;

using bit_buffer = decoder::bit_buffer;
constexpr unsigned word_bits = decoder::bit_buffer_bits;
constexpr std::size_t word_bytes = sizeof(bit_buffer);
// A refill leaves at least this many bits: a whole literal/length code with
// its extra bits (15 + 5) on any machine, the distance's too (15 + 13) on a
// 64-bit one.
constexpr unsigned refilled_bits = word_bits - 8;
static_assert(refilled_bits >= 15 + 5);
constexpr bool distance_needs_refill = refilled_bits < 15 + 5 + 15 + 13;

inline std::uint32_t low_bits(bit_buffer bits, unsigned n) { return std::uint32_t(bits) & ((1u << n) - 1); }

// Adds whole bytes from `in` to the bit buffer with one unaligned word load
// (at least word_bytes must be readable at `in`); returns the bytes taken.
inline std::size_t refill_word(bit_buffer& bits, unsigned& count, const std::uint8_t* in) {
    bit_buffer word;
    std::memcpy(&word, in, word_bytes);
    bits |= word << count;
    const std::size_t taken = (word_bits - 1 - count) >> 3;
    count |= refilled_bits;
    return taken;
}

// Copies a back-reference. Distances of 8 and more move whole words, which
// may write up to 7 bytes past the end; those land in slack and are
// overwritten before anything reads them.
inline std::uint8_t* copy_match(std::uint8_t* out, unsigned distance, unsigned length) {
    const std::uint8_t* src = out - distance;
    std::uint8_t* const end = out + length;
    if (distance >= 8) {
        do {
            std::uint64_t word;
            std::memcpy(&word, src, 8);
            std::memcpy(out, &word, 8);
            src += 8;
            out += 8;
        } while (out < end);
    } else if (distance == 1) {
        std::memset(out, *src, length);
    } else {
        do
            *out++ = *src++;
        while (out < end);
    }
    return end;
}

}  // namespace

decoder::decoder() : out_buf_(new std::uint8_t[out_area + out_slack]) { std::memset(out_buf_.get(), 0, history); }

void decoder::start(stream::input& in) {
    in_ = &in;
    in_buf_ = nullptr;
    in_pos_ = in_len_ = 0;
    in_ended_ = false;
    overread_ = 0;
    bitbuf_ = 0;
    bitcount_ = 0;
    std::memset(out_buf_.get(), 0, history);
    window_ = out_ = out_buf_.get() + history;
    more_blocks_ = true;
}

// ---- Input bitstream -----------------------------------------------------------
//
// bitbuf_ holds bitcount_ valid bits, least significant first; bits above may
// hold copies of input bytes not yet counted (the word refill loads more than
// it counts), which later refills OR in again unchanged.

// Consumes what the bit buffer has taken, but for the last few bytes, and
// looks at what follows; the data has ended when nothing new comes.
void decoder::fetch() {
    const std::size_t keep = in_pos_ < in_keep ? in_pos_ : in_keep;
    const std::size_t held = keep + (in_len_ - in_pos_);
    in_->consume(std::uint32_t(in_pos_ - keep));
    const stream::block view = in_->peek(std::uint32_t(held + in_block));
    in_buf_ = view.data();
    in_len_ = view.size();
    in_pos_ = keep;
    in_ended_ = in_len_ <= held;
}

void decoder::refill_slow() {
    while (in_len_ - in_pos_ < word_bytes && !in_ended_)
        fetch();
    if (in_len_ - in_pos_ >= word_bytes) {
        refill();
        return;
    }
    while (bitcount_ <= refilled_bits) {
        if (in_pos_ < in_len_)
            bitbuf_ |= bit_buffer(in_buf_[in_pos_++]) << bitcount_;
        else
            ++overread_;
        bitcount_ += 8;
    }
    // More padding than the bit buffer holds means some of it was consumed.
    if (overread_ > word_bytes)
        fail_truncated();
}

void decoder::refill() {
    if (in_len_ - in_pos_ >= word_bytes)
        in_pos_ += refill_word(bitbuf_, bitcount_, in_buf_ + in_pos_);
    else
        refill_slow();
}

unsigned decoder::take(unsigned n) {
    if (bitcount_ < n)
        refill();
    const unsigned value = low_bits(bitbuf_, n);
    bitbuf_ >>= n;
    bitcount_ -= n;
    return value;
}

// Aligns to a byte boundary and returns the whole bytes still in the bit
// buffer to the view (not yet consumed); raises if any padding had been
// consumed.
void decoder::return_whole_bytes() {
    unsigned bytes = bitcount_ / 8;
    const unsigned padding = bytes < overread_ ? bytes : overread_;
    overread_ -= padding;
    bytes -= padding;
    in_pos_ -= bytes;
    bitbuf_ = 0;
    bitcount_ = 0;
    if (overread_ != 0)
        fail_truncated();
}

// ---- Output window ---------------------------------------------------------------

void decoder::flush_window() {
    sink_->write(window_, window_size);
    written_ += window_size;
    window_ += window_size;
    if (window_ == out_buf_.get() + out_area) {
        const std::size_t ahead = std::size_t(out_ - window_);
        std::memmove(out_buf_.get(), window_ - history, history + ahead);
        window_ = out_buf_.get() + history;
        out_ = window_ + ahead;
    }
}

std::uint64_t decoder::decode(sink& out, std::uint64_t limit) {
    sink_ = &out;
    written_ = 0;
    while (more_blocks_ && written_ < limit)
        decode_block();
    return written_;
}

std::size_t decoder::drain(sink& out) {
    const std::size_t n = std::size_t(out_ - window_);
    if (n != 0)
        out.write(window_, n);
    out_ = window_;
    return n;
}

// ---- Block decoding --------------------------------------------------------------

void decoder::decode_block() {
    const bool final = take(1) != 0;
    switch (take(2)) {
    case 0:
        decode_stored();
        break;
    case 1:
        build_fixed_tables();
        decode_codes(fixed_lit_, fixed_dist_);
        break;
    case 2:
        decode_dynamic_tables();
        decode_codes(lit_, dist_);
        break;
    default:
        fail("bad block type");
    }
    if (overread_ * 8 > bitcount_)
        fail_truncated();
    if (final) {
        more_blocks_ = false;
        return_whole_bytes();
        // The stream ends here: what follows stays in the source.
        in_->consume(std::uint32_t(in_pos_));
        in_buf_ = nullptr;
        in_pos_ = in_len_ = 0;
    }
}

void decoder::decode_stored() {
    return_whole_bytes();
    std::uint8_t head[4];
    for (std::uint8_t& byte : head) {
        if (in_pos_ == in_len_ && !in_ended_)
            fetch();
        if (in_pos_ == in_len_)
            fail_truncated();
        byte = in_buf_[in_pos_++];
    }
    std::size_t length = head[0] | head[1] << 8;
    if (length != (~(head[2] | head[3] << 8) & 0xFFFFu))
        fail("compressed data size mismatch");
    while (length != 0) {
        const std::size_t room = std::size_t(window_ + window_size - out_);
        std::size_t n = length < room ? length : room;
        if (in_pos_ == in_len_ && !in_ended_)
            fetch();
        if (in_pos_ == in_len_)
            fail_truncated();
        n = n < in_len_ - in_pos_ ? n : in_len_ - in_pos_;
        std::memcpy(out_, in_buf_ + in_pos_, n);
        in_pos_ += n;
        out_ += n;
        length -= n;
        if (out_ >= window_ + window_size)
            flush_window();
    }
}

void decoder::build_fixed_tables() {
    if (fixed_built_)
        return;
    std::array<std::uint8_t, 288> lengths;
    for (unsigned i = 0; i < 288; ++i)
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    fixed_lit_.build(lengths.data(), 288, 257, length_table.base.data(), length_table.extra.data(),
                     fixed_literal_lookup_bits);
    lengths.fill(5);
    fixed_dist_.build(lengths.data(), distance_codes, 0, distance_table.base.data(), distance_table.extra.data(),
                      fixed_distance_lookup_bits);
    fixed_built_ = true;
}

void decoder::decode_dynamic_tables() {
    const unsigned literals = take(5) + 257;
    const unsigned distances = take(5) + 1;
    const unsigned code_lengths = take(4) + 4;
    if (literals > 286 || distances > distance_codes)
        fail("bad codeword lengths");

    std::array<std::uint8_t, 19> cl{};
    for (unsigned i = 0; i < code_lengths; ++i)
        cl[code_length_order[i]] = std::uint8_t(take(3));
    lengths_.build(cl.data(), 19, 19, nullptr, nullptr, code_length_lookup_bits);

    std::array<std::uint8_t, 286 + distance_codes> lengths{};
    const unsigned total = literals + distances;
    unsigned previous = 0;
    for (unsigned i = 0; i < total;) {
        refill();
        // Code-length codes are at most 7 bits and the table is 7 bits wide,
        // so one probe always resolves them.
        const huft_entry e = lengths_.table()[low_bits(bitbuf_, lengths_.lookup_bits())];
        if (e.op != op_literal)
            fail("bad code");
        bitbuf_ >>= e.bits;
        bitcount_ -= e.bits;
        unsigned repeat;
        unsigned value = 0;
        if (e.value < 16) {
            lengths[i++] = std::uint8_t(previous = e.value);
            continue;
        } else if (e.value == 16) {
            repeat = 3 + take(2);
            if (i + repeat > total)
                fail("bad data (1)");
            value = previous;
        } else if (e.value == 17) {
            repeat = 3 + take(3);
            if (i + repeat > total)
                fail("bad data (2)");
            previous = 0;
        } else {
            repeat = 11 + take(7);
            if (i + repeat > total)
                fail("bad data (3)");
            previous = 0;
        }
        while (repeat-- != 0)
            lengths[i++] = std::uint8_t(value);
    }
    lit_.build(lengths.data(), literals, 257, length_table.base.data(), length_table.extra.data(),
               literal_lookup_bits);
    dist_.build(lengths.data() + literals, distances, 0, distance_table.base.data(), distance_table.extra.data(),
                distance_lookup_bits);
}

// ---- The hot loop ---------------------------------------------------------------
//
// One iteration decodes one length/distance pair or a run of literals
// after a single refill (at most 15 + 5 + 15 + 13 = 48 bits, and a refill
// leaves at least 56), or, with a 32-bit bit buffer (24 bits after a
// refill), after two: one before the code, one before the distance. Bit
// buffer and write position live in locals and go back to the members only
// around the rare calls that need them (block refetch, window flush).

void decoder::decode_codes(const huft& lit, const huft& dist) {
    const huft_entry* const lt = lit.table();
    const huft_entry* const dt = dist.table();
    const std::uint32_t lmask = lit.mask();
    const unsigned lbits = lit.lookup_bits();
    const std::uint32_t dmask = dist.mask();

    bit_buffer bb = bitbuf_;
    unsigned bc = bitcount_;
    const std::uint8_t* in = in_buf_;
    std::size_t pos = in_pos_;
    // A local copy: byte stores through `out` could alias the member.
    std::size_t in_len = in_len_;
    std::uint8_t* out = out_;
    std::uint8_t* window_end = window_ + window_size;

    auto resolve = [&](huft_entry e, const huft_entry* table) {
        while (e.op > op_literal) {
            if (e.op == op_invalid)
                fail("bad code");
            bb >>= e.bits;
            bc -= e.bits;
            e = table[e.value + low_bits(bb, e.op - op_literal)];
        }
        bb >>= e.bits;
        bc -= e.bits;
        return e;
    };
    auto save = [&] {
        bitbuf_ = bb;
        bitcount_ = bc;
        in_pos_ = pos;
        out_ = out;
    };
    auto load = [&] {
        bb = bitbuf_;
        bc = bitcount_;
        in = in_buf_;
        pos = in_pos_;
        in_len = in_len_;
        out = out_;
        window_end = window_ + window_size;
    };

    auto fill = [&] {
        if (in_len - pos >= word_bytes) {
            pos += refill_word(bb, bc, in + pos);
        } else {
            save();
            refill_slow();
            load();
        }
    };

    for (;;) {
        fill();

        huft_entry e = resolve(lt[bb & lmask], lt);
        if (e.op == op_literal) {
            *out++ = std::uint8_t(e.value);
            // Runs of literals: more of them fit in the bits one refill
            // leaves, while a whole first-level lookup is still buffered.
            for (int more = 0; more < 4 && bc >= lbits; ++more) {
                const huft_entry next = lt[bb & lmask];
                if (next.op != op_literal)
                    break;
                bb >>= next.bits;
                bc -= next.bits;
                *out++ = std::uint8_t(next.value);
            }
        } else if (e.op == op_end_of_block) {
            break;
        } else {
            const unsigned length = e.value + low_bits(bb, e.op);
            bb >>= e.op;
            bc -= e.op;
            if constexpr (distance_needs_refill) {
                if (bc < 15 + 13)
                    fill();
            }
            e = resolve(dt[bb & dmask], dt);
            const unsigned distance = e.value + low_bits(bb, e.op);
            bb >>= e.op;
            bc -= e.op;
            out = copy_match(out, distance, length);
        }
        if (out >= window_end) {
            save();
            flush_window();
            load();
        }
    }
    save();
}

}  // namespace algorithm::deflate
