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

namespace {

constexpr const char* where = "algorithm::deflate::decompressor";

[[noreturn]] void fail(const char* what) { throw algorithm::exception(what, where); }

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
// Output: several windows decoded in place so that the history is moved
// only once per `windows_per_pass` windows, with slack for a match (258)
// started just before the end.
constexpr std::size_t windows_per_pass = 8;
constexpr std::size_t longest_match = 258;

using bit_buffer = algorithm::bit_input::word;
using algorithm::bit_input;
using algorithm::copy_match;
// A refill leaves at least refilled_bits: a whole literal/length code with
// its extra bits (15 + 5) on any machine, the distance's too (15 + 13) on a
// 64-bit one.
static_assert(bit_input::refilled_bits >= 15 + 5);
constexpr bool distance_needs_refill = bit_input::refilled_bits < 15 + 5 + 15 + 13;

inline std::uint32_t low_bits(bit_buffer bits, unsigned n) { return bit_input::low_bits(bits, n); }

}  // namespace

decoder::decoder() : bits_(where), out_(window_size, windows_per_pass, longest_match) {}

void decoder::start(stream::input& in) {
    bits_.start(in);
    out_.start();
    more_blocks_ = true;
}

// ---- Output window ---------------------------------------------------------------

void decoder::flush_window() {
    out_.flush(*sink_);
    written_ += window_size;
}

std::uint64_t decoder::decode(stream::output& out, std::uint64_t limit) {
    sink_ = &out;
    written_ = 0;
    while (more_blocks_ && written_ < limit)
        decode_block();
    return written_;
}

std::size_t decoder::drain(stream::output& out) { return out_.drain(out); }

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
    bits_.check_padding();
    if (final) {
        more_blocks_ = false;
        // The stream ends here: what follows stays in the source.
        bits_.finish();
    }
}

void decoder::decode_stored() {
    bits_.return_whole_bytes();
    std::uint8_t head[4];
    for (std::uint8_t& byte : head) {
        if (bits_.position == bits_.length && !bits_.ended)
            bits_.fetch();
        if (bits_.position == bits_.length)
            bits_.fail_truncated();
        byte = bits_.data[bits_.position++];
    }
    std::size_t length = head[0] | head[1] << 8;
    if (length != (~(head[2] | head[3] << 8) & 0xFFFFu))
        fail("compressed data size mismatch");
    while (length != 0) {
        const std::size_t room = std::size_t(out_.window_end() - out_.out);
        std::size_t n = length < room ? length : room;
        if (bits_.position == bits_.length && !bits_.ended)
            bits_.fetch();
        if (bits_.position == bits_.length)
            bits_.fail_truncated();
        n = n < bits_.length - bits_.position ? n : bits_.length - bits_.position;
        std::memcpy(out_.out, bits_.data + bits_.position, n);
        bits_.position += n;
        out_.out += n;
        length -= n;
        if (out_.out >= out_.window_end())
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
        bits_.refill();
        // Code-length codes are at most 7 bits and the table is 7 bits wide,
        // so one probe always resolves them.
        const huft_entry e = lengths_.table()[low_bits(bits_.bits, lengths_.lookup_bits())];
        if (e.op != op_literal)
            fail("bad code");
        bits_.bits >>= e.bits;
        bits_.count -= e.bits;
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

    bit_buffer bb = bits_.bits;
    unsigned bc = bits_.count;
    const std::uint8_t* in = bits_.data;
    std::size_t pos = bits_.position;
    // A local copy: byte stores through `out` could alias the member.
    std::size_t in_len = bits_.length;
    std::uint8_t* out = out_.out;
    std::uint8_t* window_end = out_.window_end();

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
        bits_.bits = bb;
        bits_.count = bc;
        bits_.position = pos;
        out_.out = out;
    };
    auto load = [&] {
        bb = bits_.bits;
        bc = bits_.count;
        in = bits_.data;
        pos = bits_.position;
        in_len = bits_.length;
        out = out_.out;
        window_end = out_.window_end();
    };

    auto fill = [&] {
        if (in_len - pos >= bit_input::word_bytes) {
            pos += bit_input::refill_word(bb, bc, in + pos);
        } else {
            save();
            bits_.refill_slow();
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
