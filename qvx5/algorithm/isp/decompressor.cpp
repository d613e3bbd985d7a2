// The ISP decoder; decompressor.h explains the design. Sections: the
// tables, the header and its code lengths, the hot loop.
#include "qvx5/algorithm/isp/decompressor.h"

#include "foundation/un/exception.h"

namespace algorithm::isp {

namespace {

constexpr const char* where = "algorithm::isp::decompressor";

[[noreturn]] void fail(const char* what) { throw algorithm::exception(what, where); }

constexpr std::uint32_t table_mask = (1u << table_bits) - 1;
// Windows decoded in place before the history moves to the front.
constexpr std::size_t windows_per_pass = 8;
// Lengths beyond this cannot come from the code value's 32 bits.
constexpr int longest_code = 32;

using word = bit_input::word;
inline std::uint32_t low_bits(word bits, unsigned n) { return bit_input::low_bits(bits, n); }

}  // namespace

decompressor::decompressor() : bits_(where), out_(window_size, windows_per_pass, longest_match) {
    for (unsigned symbol = 0; symbol < meta_symbols; ++symbol) {
        const meta_pattern& m = meta_code[symbol];
        for (unsigned index = m.bits; index < meta_.size(); index += 1u << m.length)
            meta_[index] = {std::uint16_t(symbol), m.length};
    }
}

void decompressor::start(stream::input& source) {
    algorithm::decompressor::start(source);
    bits_.start(source);
    out_.start();
    phase_ = phase::header;
    after_match_ = false;
}

std::uint64_t decompressor::produce(stream::output& target, std::uint64_t limit) {
    if (phase_ == phase::done)
        return stream::unknown;
    written_ = 0;
    if (phase_ == phase::header) {
        read_header();
        phase_ = phase::data;
    }
    decode(target, limit);
    target.flush();
    return written_;
}

// ---- Tables ----------------------------------------------------------------------
//
// A code of up to 12 bits fills every table entry whose low bits are its
// pattern; a longer one hangs below the entry of its first 12 bits in a tree
// from the node pool, one node per further bit. Where an over-full code
// collides, the first entry stays.

void decompressor::build(table& t, const std::int16_t* lengths, unsigned count) {
    t.fill(entry{0, 0});
    std::array<std::uint32_t, literal_symbols> codes;
    for (unsigned symbol = 0; symbol < count; ++symbol) {
        if (lengths[symbol] > longest_code)
            fail("invalid code lengths");
    }
    canonical_codes(lengths, count, codes.data());
    for (unsigned symbol = 0; symbol < count; ++symbol) {
        const int length = lengths[symbol];
        if (length <= 0)
            continue;
        const std::uint32_t code = codes[symbol];
        if (length <= int(table_bits)) {
            for (std::uint32_t index = code & ((1u << length) - 1); index < t.size(); index += 1u << length) {
                if (t[index].length != 0)
                    break;
                t[index] = {std::uint16_t(symbol), std::uint8_t(length)};
            }
            continue;
        }
        auto new_node = [this] {
            if (next_node_ == node_count)
                fail("code tree too large");
            return std::uint16_t(next_node_++);
        };
        entry& root = t[code & table_mask];
        if (root.length != tree_marker)
            root = {new_node(), tree_marker};
        unsigned at = root.symbol;
        for (int bit = int(table_bits); bit < length; ++bit) {
            std::uint16_t& child = (code >> bit & 1) ? nodes_[at].right : nodes_[at].left;
            if (child == 0)
                child = new_node();
            at = child;
        }
        nodes_[at].symbol = std::uint16_t(symbol);
    }
}

unsigned decompressor::decode_slow(const table& t) {
    if (bits_.count < table_bits)
        bits_.refill();
    const entry e = t[low_bits(bits_.bits, table_bits)];
    if (e.length == 0)
        fail("invalid code");
    if (e.length <= table_bits) {
        bits_.take(e.length);
        return e.symbol;
    }
    bits_.take(table_bits);
    unsigned at = e.symbol;
    while (nodes_[at].symbol == inner_node) {
        at = bits_.take(1) ? nodes_[at].right : nodes_[at].left;
        if (at == 0)
            fail("invalid code");
    }
    return nodes_[at].symbol;
}

// ---- Header and code lengths --------------------------------------------------------

void decompressor::read_header() {
    const unsigned extra_distances = bits_.take(3);
    const bool same = bits_.take(1) != 0;
    const unsigned preset = bits_.take(4);
    if (preset > preset_count)
        fail("preset index out of range");

    next_node_ = 1;
    for (node& n : nodes_)
        n = {inner_node, 0, 0};

    std::array<std::int16_t, literal_symbols> lengths;
    if (preset == 0) {
        read_lengths(lengths.data(), literal_symbols);
        build(first_, lengths.data(), literal_symbols);
        if (same) {
            second_ = first_;
        } else {
            read_lengths(lengths.data(), literal_symbols);
            build(second_, lengths.data(), literal_symbols);
        }
        const unsigned distances = min_distance_symbols + extra_distances;
        read_lengths(lengths.data(), distances);
        build(distance_, lengths.data(), distances);
    } else {
        const isp::preset p = preset_lengths(preset);
        auto build_from = [&](table& t, const std::uint8_t* bytes, unsigned count) {
            for (unsigned i = 0; i < count; ++i)
                lengths[i] = bytes[i];
            build(t, lengths.data(), count);
        };
        build_from(first_, p.first.data(), literal_symbols);
        build_from(second_, p.second.data(), literal_symbols);
        build_from(distance_, p.distance.data(), p.distance_count);
    }
    bits_.check_padding();
}

// Every meta symbol gives the next entry a length and makes it the running
// one; the run symbols first repeat the running length for a number of
// entries.
void decompressor::read_lengths(std::int16_t* lengths, unsigned count) {
    int running = 0;
    for (unsigned i = 0; i < count;) {
        const unsigned s = decode_slow(meta_);
        unsigned repeats = 0;
        int length = running;
        if (s < meta_no_code)
            length = int(s) + 1;
        else if (s == meta_no_code)
            length = -1;
        else if (s == meta_plus_one)
            length = running + 1;
        else if (s == meta_minus_one)
            length = running - 1;
        else if (s == meta_repeat_short)
            repeats = bits_.take(1);
        else if (s == meta_repeat)
            repeats = bits_.take(3) + 2;
        else
            repeats = bits_.take(6) + 10;
        if (repeats >= count - i)
            fail("invalid code lengths");
        while (repeats-- != 0)
            lengths[i++] = std::int16_t(running);
        lengths[i++] = std::int16_t(length);
        running = length;
    }
}

// ---- The hot loop ----------------------------------------------------------------------
//
// Bit buffer, input and write position live in locals and go back to the
// members only around the rare calls that need them (a new view, a long
// code, a window write). A 64-bit buffer holds a whole code, length, code
// and distance (12 + 15 + 12 + 15 bits) after one refill; the 32-bit one
// refills once more on the way.

void decompressor::decode(stream::output& target, std::uint64_t limit) {
    word bb;
    unsigned bc;
    const std::uint8_t* in;
    const std::uint8_t* in_end;
    const bit_input::locals b(bb, bc, in, in_end, bits_);
    std::uint8_t* out = out_.out;
    std::uint8_t* window_end = out_.window_end();
    const table* current = after_match_ ? &second_ : &first_;
    const entry* const literals = first_.data();

    auto save = [&] {
        b.save(bits_);
        out_.out = out;
    };
    auto load = [&] {
        b.load(bits_);
        out = out_.out;
        window_end = out_.window_end();
    };
    auto need = [&](unsigned n) {
        if (bc < n)
            b.fill(bits_);
    };
    auto symbol = [&](const table& t) -> unsigned {
        need(table_bits);
        const entry e = t[bb & table_mask];
        if (e.length - 1u < table_bits) {
            bb >>= e.length;
            bc -= e.length;
            return e.symbol;
        }
        b.save(bits_);
        const unsigned s = decode_slow(t);
        b.load(bits_);
        return s;
    };
    auto extra = [&](unsigned n) {
        need(n);
        const unsigned value = low_bits(bb, n);
        bb >>= n;
        bc -= n;
        return value;
    };

    for (;;) {
        const unsigned v = symbol(*current);
        if (v < first_length_symbol) {
            *out++ = std::uint8_t(v);
            current = &first_;
            // Runs of literals: more of them while a whole lookup is buffered.
            for (int more = 0; more < 4 && bc >= table_bits; ++more) {
                const entry next = literals[bb & table_mask];
                if (next.symbol >= first_length_symbol || next.length - 1u >= table_bits)
                    break;
                bb >>= next.length;
                bc -= next.length;
                *out++ = std::uint8_t(next.symbol);
            }
        } else {
            current = &second_;
            unsigned length;
            if (v < long_length_symbol)
                length = v - (first_length_symbol - shortest_match);
            else if (v == long_length_symbol)
                length = extra(10) + 65;
            else if (v == longer_length_symbol)
                length = extra(15) + 65;
            else
                break;
            const unsigned d = symbol(distance_);
            std::size_t distance = 1;
            if (d != 0)
                distance = (std::size_t(1) << (d - 1)) + extra(d - 1) + 1;
            if (distance > window_size || distance > out_.reach(out))
                fail("invalid distance");
            out = copy_match(out, distance, length);
        }
        if (out >= window_end) {
            save();
            bits_.check_padding();
            out_.flush(target);
            written_ += window_size;
            load();
            if (written_ >= limit) {
                after_match_ = current == &second_;
                return;
            }
        }
    }
    save();
    bits_.finish();
    written_ += out_.drain(target);
    phase_ = phase::done;
}

}  // namespace algorithm::isp
