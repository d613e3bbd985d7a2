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
using algorithm::zip::op_invalid;
using namespace algorithm::zip;  // the entry layout

namespace {

constexpr const char* where = "algorithm::deflate::decompressor";

[[noreturn]] void fail(const char* what) { throw algorithm::exception(what, where); }

// ---- Constant tables -------------------------------------------------------
//
// Derived from the rule of RFC 1951 rather than typed in: the 28 length codes
// 257..284 come in groups of four sharing an extra-bit count (0 for the first
// eight), each base following the previous base's range; code 285 is 258
// exactly (Deflate64: 3 plus 16 extra bits). The distance codes come in
// pairs (0 extra bits for the first four); Deflate has 30 of them, Deflate64
// all 32, the rule carried on. Codes 286 and 287 exist only in fixed blocks
// and are invalid.

constexpr unsigned long_length_bits = 16;  // Deflate64's length code 285

struct base_table {
    std::array<std::uint16_t, 32> base{};
    std::array<std::uint8_t, 32> extra{};
};

constexpr base_table make_length_table(bool long_lengths) {
    base_table t;
    unsigned base = 3;
    for (unsigned i = 0; i < 28; ++i) {
        t.extra[i] = std::uint8_t(i < 8 ? 0 : (i - 4) / 4);
        t.base[i] = std::uint16_t(base);
        base += 1u << t.extra[i];
    }
    // The 16 extra bits of Deflate64's code 285 can exceed what one refill
    // leaves: its entry is special, and the hot loop reads them itself.
    t.base[28] = std::uint16_t(long_lengths ? 3 : 258);
    t.extra[28] = long_lengths ? op_long_base : 0;
    t.extra[29] = t.extra[30] = op_invalid;
    return t;
}

constexpr base_table make_distance_table() {
    base_table t;
    unsigned base = 1;
    for (unsigned i = 0; i < 32; ++i) {
        t.extra[i] = std::uint8_t(i < 4 ? 0 : (i - 2) / 2);
        t.base[i] = std::uint16_t(base);
        base += 1u << t.extra[i];
    }
    return t;
}

constexpr base_table length_table = make_length_table(false);
constexpr base_table long_length_table = make_length_table(true);
constexpr base_table distance_table = make_distance_table();
static_assert(length_table.base[27] == 227 && length_table.extra[27] == 5);
static_assert(distance_table.base[29] + (1u << distance_table.extra[29]) - 1 == 32768);
static_assert(distance_table.base[31] + (1u << distance_table.extra[31]) - 1 == 65536);
static_assert(distance_table.extra[31] == deflate64_format::longest_distance_extra);
static_assert(deflate64_format::longest_match == 3 + (1u << long_length_bits) - 1);

template <class Format>
constexpr const base_table& lengths_of() {
    return Format::long_lengths ? long_length_table : length_table;
}

constexpr std::array<std::uint8_t, 19> code_length_order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                             11, 4, 12, 3, 13, 2, 14, 1, 15};

// Lookup widths: one probe resolves nearly every code of real data (a
// mispredicted sub-table probe costs more than the bigger tables: 8 KiB and
// 1 KiB, filled in a few microseconds per dynamic block), and the fixed
// tables have the same widths, so the hot loop indexes every table with a
// constant mask. Code-length codes are at most 7 bits.
constexpr unsigned literal_lookup_bits = 11;
constexpr unsigned distance_lookup_bits = 8;
constexpr unsigned code_length_lookup_bits = 7;
constexpr std::uint32_t literal_mask = (1u << literal_lookup_bits) - 1;
constexpr std::uint32_t distance_mask = (1u << distance_lookup_bits) - 1;

// ---- Buffer geometry ---------------------------------------------------------
//
// Output: several windows decoded in place so that the history is moved
// only once per pass of 1 MiB (the move then costs 3% of the output's bytes
// for Deflate, 6% for Deflate64), with slack for a match started just before
// the end.
constexpr std::size_t pass_bytes = 1 << 20;

using bit_buffer = algorithm::bit_input::word;
using algorithm::bit_input;
using algorithm::copy_match;
// A refill leaves at least refilled_bits: a whole literal/length code with
// its extra bits (15 + 5) on any machine, the distance's too (15 + 13) on a
// 64-bit one.
static_assert(bit_input::refilled_bits >= 15 + 5);

inline std::uint32_t low_bits(bit_buffer bits, unsigned n) { return bit_input::low_bits(bits, n); }

}  // namespace

template <class Format>
basic_decoder<Format>::basic_decoder()
    : bits_(where), out_(window_size, pass_bytes / window_size, Format::longest_match) {}

template <class Format>
void basic_decoder<Format>::start(stream::input& in) {
    bits_.start(in);
    out_.start();
    more_blocks_ = true;
}

// ---- Output window ---------------------------------------------------------------

template <class Format>
void basic_decoder<Format>::flush_window() {
    out_.flush(*sink_);
    written_ += window_size;
}

template <class Format>
std::uint64_t basic_decoder<Format>::decode(stream::output& out, std::uint64_t limit) {
    sink_ = &out;
    written_ = 0;
    while (more_blocks_ && written_ < limit)
        decode_block();
    return written_;
}

template <class Format>
std::size_t basic_decoder<Format>::drain(stream::output& out) { return out_.drain(out); }

// ---- Block decoding --------------------------------------------------------------

template <class Format>
void basic_decoder<Format>::decode_block() {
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

template <class Format>
void basic_decoder<Format>::decode_stored() {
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

template <class Format>
void basic_decoder<Format>::build_fixed_tables() {
    if (fixed_built_)
        return;
    std::array<std::uint8_t, 288> lengths;
    for (unsigned i = 0; i < 288; ++i)
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    const base_table& length = lengths_of<Format>();
    fixed_lit_.build(lengths.data(), 288, 257, length.base.data(), length.extra.data(), literal_lookup_bits);
    lengths.fill(5);
    fixed_dist_.build(lengths.data(), Format::distance_codes, 0, distance_table.base.data(),
                      distance_table.extra.data(), distance_lookup_bits);
    fixed_built_ = true;
}

template <class Format>
void basic_decoder<Format>::decode_dynamic_tables() {
    const unsigned literals = take(5) + 257;
    const unsigned distances = take(5) + 1;
    const unsigned code_lengths = take(4) + 4;
    if (literals > 286 || distances > Format::distance_codes)
        fail("bad codeword lengths");

    std::array<std::uint8_t, 19> cl{};
    for (unsigned i = 0; i < code_lengths; ++i)
        cl[code_length_order[i]] = std::uint8_t(take(3));
    lengths_.build(cl.data(), 19, 19, nullptr, nullptr, code_length_lookup_bits);

    std::array<std::uint8_t, 286 + 32> lengths{};
    const unsigned total = literals + distances;
    unsigned previous = 0;
    for (unsigned i = 0; i < total;) {
        bits_.refill();
        // Code-length codes are at most 7 bits and the table is 7 bits wide,
        // so one probe always resolves them.
        const huft_entry e = lengths_.table()[low_bits(bits_.bits, lengths_.lookup_bits())];
        if (!(e & entry_literal))
            fail("bad code");
        bits_.bits >>= entry_bits(e);
        bits_.count -= entry_bits(e);
        const unsigned symbol = entry_value(e);
        unsigned repeat;
        unsigned value = 0;
        if (symbol < 16) {
            lengths[i++] = std::uint8_t(previous = symbol);
            continue;
        } else if (symbol == 16) {
            repeat = 3 + take(2);
            if (i + repeat > total)
                fail("bad data (1)");
            value = previous;
        } else if (symbol == 17) {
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
    const base_table& length = lengths_of<Format>();
    lit_.build(lengths.data(), literals, 257, length.base.data(), length.extra.data(), literal_lookup_bits);
    dist_.build(lengths.data() + literals, distances, 0, distance_table.base.data(), distance_table.extra.data(),
                distance_lookup_bits);
}

// ---- The hot loop ---------------------------------------------------------------
//
// A fast loop runs while a few words of input are left and the window has
// room; near either end a careful loop takes over, one item per turn, with
// the bit source's slow refill (its padding and truncation check) and the
// window flush.
//
// Fast loop. Every turn begins with the next literal/length entry already
// loaded, so no turn waits for a refill before its first lookup. An entry
// resolves by its own bits alone, whatever lies above them, so an entry
// loaded while at least literal_lookup_bits are buffered is final, and a
// refill (which only adds bits above the buffered ones) never spoils it. An
// entry is consumed as soon as it is loaded; a base takes its extra bits
// from the buffer as it was before (`before`). The budget of one refill:
//  - 64 bits (at least 56 after a refill): up to four first-level literals
//    (11 bits each) and the next lookup, or two and a length (11 + 5), then
//    the next distance lookup (8); the distance's code and extra bits with
//    the next lookup (28 + 11) after one more refill when fewer are left;
//  - 32 bits (at least 24): one literal and the next lookup (11 + 11), or a
//    length (20), then a refill before the distance, and for a distance code
//    through a sub-table another before its extra bits.
// The next entry is loaded and the buffer refilled before a match is copied,
// so the copy overlaps them.
//
// Deflate64's code 285 comes as a special entry that consumes its code
// alone; the loop refills and takes the 16 extra bits itself. Only that
// variant's loop tests for it.
//
// The fast loop is a function of its own whose bit buffer and positions
// live in its locals, handed back to the members when it returns; the
// careful loop works on the members. The output may run past the window's
// end by a match or a few literals before the flush: the window's slack
// takes both.

namespace {

// Consumes an entry's bits; the mask lets the shift compile to one
// instruction (an entry consumes fewer bits than a word holds).
constexpr unsigned shift_mask = bit_input::word_bits - 1;
static_assert(15 + deflate64_format::longest_distance_extra <= shift_mask);
constexpr bool wide_buffer = bit_input::refilled_bits >= 56;
static_assert(wide_buffer || bit_input::refilled_bits >= 24);
// The fast loop's input margin: a turn refills at most five times (the
// 32-bit build, a length and a distance both through sub-tables; six with
// Deflate64's long length), each time reading one word and moving on less
// than one.
template <class Format>
constexpr std::size_t fast_input = (Format::long_lengths ? 6 : 5) * bit_input::word_bytes;
// A turn writes a match or at most four literals: the window's slack for
// a match takes either.
static_assert(deflate_format::longest_match >= 5);

inline unsigned extra_of(bit_buffer before, huft_entry e) {
    return low_bits(before, entry_bits(e)) >> entry_code_bits(e);
}

// What the fast loop works on, handed in and back once per run of it.
struct fast_state {
    bit_buffer bits;
    unsigned count;
    const std::uint8_t* in;
    std::uint8_t* out;
};

// The fast loop: items while `in` is before in_limit and `out` before
// out_limit; true at the end of the block (its code consumed), false when a
// margin ran out. It keeps its state in its own locals, whose addresses
// nothing takes: a byte store through `out` could otherwise alias them, and
// the compiler would write the bit buffer back to memory after each store.
template <class Format>
bool fast_loop(fast_state& s, const huft_entry* const lt, const huft_entry* const dt,
               const std::uint8_t* const in_limit, std::uint8_t* const out_limit) {
    bit_buffer bb = s.bits;
    unsigned bc = s.count;
    const std::uint8_t* in = s.in;
    std::uint8_t* out = s.out;
    bool end_of_block = false;

    // Only the low byte of bc counts here: a consumed entry is subtracted
    // whole (its other fields only disturb the bits above), which saves
    // masking it on every code.
    auto consume = [&bb, &bc](huft_entry e) {
        bb >>= (e & shift_mask);
        bc -= e;
    };
    auto refill = [&bb, &bc, &in] {
        bc = std::uint8_t(bc);
        in += bit_input::refill_word(bb, bc, in);
    };

    refill();
    huft_entry e = lt[bb & literal_mask];
    do {
        bit_buffer before = bb;
        consume(e);
        if (e & entry_literal) {
            if constexpr (wide_buffer) {
                std::uint8_t byte = std::uint8_t(entry_value(e));
                e = lt[bb & literal_mask];
                before = bb;
                consume(e);
                *out++ = byte;
                if (e & entry_literal) {
                    byte = std::uint8_t(entry_value(e));
                    e = lt[bb & literal_mask];
                    before = bb;
                    consume(e);
                    *out++ = byte;
                    if (e & entry_literal) {
                        byte = std::uint8_t(entry_value(e));
                        e = lt[bb & literal_mask];
                        *out++ = byte;
                        if (e & entry_literal) {
                            consume(e);
                            byte = std::uint8_t(entry_value(e));
                            e = lt[bb & literal_mask];
                            *out++ = byte;
                        }
                        refill();
                        continue;
                    }
                }
            } else {
                const std::uint8_t byte = std::uint8_t(entry_value(e));
                e = lt[bb & literal_mask];
                refill();
                *out++ = byte;
                continue;
            }
        }
        if (e & entry_special) [[unlikely]] {
            if (e & entry_link) {
                // The link's bits are consumed; its sub-table entry (a
                // further 4 code bits and 5 extra at most) too.
                e = lt[entry_value(e) + low_bits(bb, entry_code_bits(e))];
                before = bb;
                consume(e);
                if constexpr (!wide_buffer)
                    refill();
                if (e & entry_literal) {
                    const std::uint8_t byte = std::uint8_t(entry_value(e));
                    e = lt[bb & literal_mask];
                    refill();
                    *out++ = byte;
                    continue;
                }
            }
            if (e & entry_end_of_block) {
                end_of_block = true;
                break;
            }
            if (e & entry_special) {
                if constexpr (!Format::long_lengths)
                    fail("bad code");
                else if (entry_bits(e) == 0)
                    fail("bad code");
            }
        }
        unsigned length;
        if constexpr (Format::long_lengths) {
            if (e & entry_special) [[unlikely]] {
                // Deflate64's code 285: its 16 extra bits after its code.
                refill();
                length = entry_value(e) + low_bits(bb, long_length_bits);
                bb >>= long_length_bits;
                bc -= long_length_bits;
            } else {
                length = entry_value(e) + extra_of(before, e);
            }
        } else {
            length = entry_value(e) + extra_of(before, e);
        }
        if constexpr (!wide_buffer)
            refill();
        huft_entry d = dt[bb & distance_mask];
        if constexpr (wide_buffer) {
            if (std::uint8_t(bc) < 15 + Format::longest_distance_extra + literal_lookup_bits) [[unlikely]]
                refill();
        }
        if (d & entry_special) [[unlikely]] {
            if (!(d & entry_link))
                fail("bad code");
            consume(d);
            d = dt[entry_value(d) + low_bits(bb, entry_code_bits(d))];
            if constexpr (!wide_buffer)
                refill();
            if (d & entry_special)
                fail("bad code");
        }
        before = bb;
        consume(d);
        const unsigned distance = entry_value(d) + extra_of(before, d);
        if constexpr (!wide_buffer)
            refill();
        e = lt[bb & literal_mask];
        refill();
        out = copy_match(out, distance, length);
    } while (in < in_limit && out < out_limit);

    s.bits = bb;
    s.count = std::uint8_t(bc);
    s.in = in;
    s.out = out;
    return end_of_block;
}

}  // namespace

template <class Format>
void basic_decoder<Format>::decode_codes(const huft& lit, const huft& dist) {
    const huft_entry* const lt = lit.table();
    const huft_entry* const dt = dist.table();

    auto follow = [&](huft_entry e, const huft_entry* table) {
        bits_.bits >>= (e & shift_mask);
        bits_.count -= (e & shift_mask);
        return table[entry_value(e) + low_bits(bits_.bits, entry_code_bits(e))];
    };
    // The careful loop works on the members: it runs a few items per view.
    auto consume = [&](huft_entry e) {
        bits_.bits >>= (e & shift_mask);
        bits_.count -= (e & shift_mask);
    };
    auto long_length = [&](huft_entry e) {
        const unsigned length = entry_value(e) + low_bits(bits_.bits, long_length_bits);
        bits_.bits >>= long_length_bits;
        bits_.count -= long_length_bits;
        return length;
    };

    for (;;) {
        if (out_.out >= out_.window_end())
            flush_window();

        // ---- Fast loop ----
        if (bits_.length - bits_.position >= fast_input<Format> && out_.out < out_.window_end()) {
            fast_state s{bits_.bits, bits_.count, bits_.data + bits_.position, out_.out};
            const bool done = fast_loop<Format>(s, lt, dt, bits_.data + bits_.length - fast_input<Format> + 1,
                                                out_.window_end());
            bits_.bits = s.bits;
            bits_.count = s.count;
            bits_.position = std::size_t(s.in - bits_.data);
            out_.out = s.out;
            if (done)
                return;
        }

        // ---- Careful loop: one item ----
        if (out_.out >= out_.window_end())
            continue;
        bits_.refill();
        huft_entry e = lt[bits_.bits & literal_mask];
        if (e & entry_link)
            e = follow(e, lt);
        if (e & entry_literal) {
            consume(e);
            *out_.out++ = std::uint8_t(entry_value(e));
            continue;
        }
        if (e & entry_end_of_block) {
            consume(e);
            break;
        }
        unsigned length;
        if (Format::long_lengths && (e & entry_special) && entry_bits(e) != 0) {
            consume(e);
            bits_.refill();
            length = long_length(e);
        } else {
            if (e & entry_special)
                fail("bad code");
            length = entry_value(e) + extra_of(bits_.bits, e);
            consume(e);
        }
        bits_.refill();
        huft_entry d = dt[bits_.bits & distance_mask];
        if (d & entry_link)
            d = follow(d, dt);
        if (d & entry_special)
            fail("bad code");
        if (entry_bits(d) > bits_.count)
            bits_.refill();
        const unsigned distance = entry_value(d) + extra_of(bits_.bits, d);
        consume(d);
        out_.out = copy_match(out_.out, distance, length);
    }
}

template class basic_decoder<deflate_format>;
template class basic_decoder<deflate64_format>;

}  // namespace algorithm::deflate
