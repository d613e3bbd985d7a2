// The LZMA engine; decoder.h explains the design. Sections: constants and
// the probability layout, input, window, the decoding loop.
#include "zip/algorithm/lzma/decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "foundation/algorithm/lz_window.h"
#include "foundation/un/exception.h"

namespace algorithm::lzma {

namespace {

constexpr const char* where = "algorithm::lzma::decompressor";

[[noreturn]] void fail(const char* what) { throw algorithm::exception(what, where); }
[[noreturn]] void fail_truncated() { fail("unexpected end of compressed data"); }

// ---- Constants and the probability layout --------------------------------------
//
// The range coder: probabilities are 11-bit fractions of one, start at one
// half and move by a 32nd of their distance to the bit seen; the range is
// kept at 2^24 or more by taking in a byte whenever it falls below.
constexpr unsigned probability_bits = 11;
constexpr std::uint16_t probability_one = 1u << probability_bits;
constexpr std::uint16_t probability_start = probability_one / 2;
constexpr unsigned move_bits = 5;
constexpr std::uint32_t range_top = 1u << 24;

// The coder's twelve states remember the kinds of the last few symbols
// (literal, match, repeated match, one repeated byte); the first seven
// follow a literal, so a literal decoded there needs no match byte.
constexpr unsigned states = 12;
constexpr unsigned literal_states = 7;
constexpr std::array<std::uint8_t, states> after_literal = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};
constexpr unsigned after_match(unsigned state) { return state < literal_states ? 7 : 10; }
constexpr unsigned after_rep(unsigned state) { return state < literal_states ? 8 : 11; }
constexpr unsigned after_short_rep(unsigned state) { return state < literal_states ? 9 : 11; }

// pb is at most 4: contexts indexed by state and position use 16 slots a state.
constexpr unsigned max_pb = 4;
constexpr unsigned max_lc = 8;
constexpr unsigned max_lp = 4;
constexpr unsigned position_states = 1u << max_pb;

// Lengths 2 to 273: a choice bit, then 3 bits per position state (2 to 9),
// a second choice and 3 bits more (10 to 17), or 8 bits shared by all
// positions (18 to 273).
constexpr unsigned shortest_match = 2;
constexpr unsigned length_low_bits = 3;
constexpr unsigned length_high_bits = 8;
constexpr unsigned length_low_count = 1u << length_low_bits;
constexpr unsigned longest_match = shortest_match + 2 * length_low_count + (1u << length_high_bits) - 1;
static_assert(longest_match == 273);
struct length_layout {
    static constexpr unsigned choice = 0;
    static constexpr unsigned choice2 = 1;
    static constexpr unsigned low = 2;
    static constexpr unsigned mid = low + position_states * length_low_count;
    static constexpr unsigned high = mid + position_states * length_low_count;
    static constexpr unsigned size = high + (1u << length_high_bits);
};

// Distances: a 6-bit slot per length class (lengths 2, 3, 4, 5 and more);
// slots 0 to 3 are the distance itself, a higher slot gives the top two
// bits and the number of bits below them. Slots below 14 code those bits
// with a reverse bit tree of their own; higher slots send all but the low
// four as plain bits, and the low four through one shared reverse tree.
constexpr unsigned length_classes = 4;
constexpr unsigned slot_bits = 6;
constexpr unsigned first_tree_slot = 4;
constexpr unsigned first_plain_slot = 14;
constexpr unsigned align_bits = 4;
constexpr std::uint32_t base_of(unsigned slot) { return (2u | (slot & 1)) << ((slot >> 1) - 1); }
// The reverse tree of slot s takes its probabilities from index base_of(s)
// + 1 on (an n-bit reverse tree uses indices 1 to 2^n - 1): the slots'
// bases are 2^n apart, so the trees sit side by side in one array as long
// as the distances they code.
constexpr unsigned tree_distances = base_of(first_plain_slot);
static_assert(tree_distances == 128);
constexpr std::uint32_t end_marker = 0xFFFFFFFFu;  // the distance the end marker codes

// One array of probabilities, in this order; the literal coders last, as
// their number follows lc and lp.
struct layout {
    static constexpr unsigned is_match = 0;
    static constexpr unsigned is_rep = is_match + states * position_states;
    static constexpr unsigned is_rep_g0 = is_rep + states;
    static constexpr unsigned is_rep_g1 = is_rep_g0 + states;
    static constexpr unsigned is_rep_g2 = is_rep_g1 + states;
    static constexpr unsigned is_rep0_long = is_rep_g2 + states;
    static constexpr unsigned slot = is_rep0_long + states * position_states;
    static constexpr unsigned tree = slot + (length_classes << slot_bits);
    static constexpr unsigned align = tree + tree_distances;
    static constexpr unsigned match_length = align + (1u << align_bits);
    static constexpr unsigned rep_length = match_length + length_layout::size;
    static constexpr unsigned literal = rep_length + length_layout::size;
};
// A literal coder: a bit tree of 256 leaves (indices 1 to 255), then two
// more for the bits decoded while the byte still agrees with the match
// byte, one for a match bit of 0 and one for 1.
constexpr unsigned literal_coder_size = 0x300;

// The most input one turn of the loop takes: a byte per bit at most, and
// the longest symbol is a match with an 8-bit length and a 30-bit
// distance: is-match, is-rep, two choices, 8 length bits, 6 slot bits, 26
// plain and 4 aligned bits. The input buffer keeps that much ahead.
constexpr std::size_t longest_symbol_bits = 1 + 1 + 2 + length_high_bits + slot_bits + 26 + align_bits;
static_assert(longest_symbol_bits == 48);
constexpr std::size_t input_margin = 64;
static_assert(input_margin >= longest_symbol_bits);
// Compressed bytes are copied in this many at a time: one read call per
// tens of thousands of decoded bits.
constexpr std::size_t input_block = 16384;

// ---- Window ------------------------------------------------------------------------------
//
// The smallest window: one page; a small entry's window costs nothing
// either way, and the output is written in pieces no smaller.
constexpr std::uint32_t smallest_window = 4096;
// Room behind the window's farthest reach for the stores copy_match may
// make past a match's end, so those never land on a byte still in reach;
// and as much again behind the circle, where a copy ending at its last byte
// stores past it.
constexpr std::uint32_t overrun_room = algorithm::copy_overrun;
// Positions are 32-bit: the circle and the stores behind it stay below 2^32.
constexpr std::uint32_t largest_reach = 0xFFFFFFFFu - 2 * overrun_room;

// Copies `n` bytes from `distance` behind `pos` in a window that wraps at
// `circle`; returns the new position. The source is behind the position
// (word copies; their overrun lands in the room behind), ahead of it in the
// previous round (a move: source and target may overlap, and each source
// byte is read before it is overwritten), or across the circle's end (byte
// by byte, once per round at most).
inline std::uint32_t copy(std::uint8_t* window, std::uint32_t pos, std::uint32_t distance, std::uint32_t n,
                          std::uint32_t circle) {
    if (pos >= distance) {
        algorithm::copy_match(window + pos, distance, n);
    } else {
        std::uint32_t from = pos + circle - distance;
        if (from + n <= circle) {
            std::memmove(window + pos, window + from, n);
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                window[pos + i] = window[from];
                from = from + 1 == circle ? 0 : from + 1;
            }
        }
    }
    return pos + n;
}

}  // namespace

bool parse_properties(const std::uint8_t* bytes, properties& into) {
    unsigned d = bytes[0];
    if (d >= (max_pb + 1) * (max_lp + 1) * (max_lc + 1))
        return false;
    into.lc = d % (max_lc + 1);
    d /= max_lc + 1;
    into.lp = d % (max_lp + 1);
    into.pb = d / (max_lp + 1);
    into.dictionary = std::uint32_t(bytes[1]) | std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]) << 16 |
                      std::uint32_t(bytes[4]) << 24;
    return true;
}

decoder::decoder() : input_(new std::uint8_t[input_block + input_margin]) {}

decoder::~decoder() = default;

void decoder::allocate(std::size_t window_bytes, std::size_t probability_count) {
    if (window_bytes > window_capacity_) {
        window_.reset();
        window_capacity_ = 0;
        window_.reset(new (std::nothrow) std::uint8_t[window_bytes]);
        if (!window_)
            fail("not enough memory for the dictionary");
        window_capacity_ = window_bytes;
    }
    if (probability_count > probability_capacity_) {
        probabilities_.reset(new (std::nothrow) std::uint16_t[probability_count]);
        probability_capacity_ = probabilities_ ? probability_count : 0;
        if (!probabilities_)
            fail("not enough memory for the dictionary");
    }
}

void decoder::start(stream::input& in, const properties& p, std::uint64_t size, bool end_marker) {
    props_ = p;
    sized_ = !end_marker && size != no_size;
    remaining_ = size;
    finished_ = false;

    // The window: what the output can need, however large the dictionary
    // the writer states.
    std::uint64_t reach = p.dictionary;
    if (size != no_size && size < reach)
        reach = size;
    reach = std::max<std::uint64_t>(reach, smallest_window);
    if (reach > largest_reach)
        fail("not enough memory for the dictionary");
    reach_ = std::uint32_t(reach);
    circle_ = reach_ + overrun_room;
    const std::size_t probability_count = layout::literal + (std::size_t(literal_coder_size) << (p.lc + p.lp));
    allocate(std::size_t(circle_) + overrun_room, probability_count);
    std::fill_n(probabilities_.get(), probability_count, probability_start);
    pos_ = written_ = 0;
    wrapped_ = false;
    state_ = 0;
    std::fill_n(reps_, 4, 0);
    processed_ = 0;
    pending_ = 0;

    source_ = &in;
    input_ended_ = false;
    in_ = check_ = filled_ = input_.get();
    if (sized_ && size == 0) {
        finished_ = true;
        return;
    }
    // The range coder's first five bytes: a zero (the encoder's first
    // output is always one), then the code, most significant byte first.
    in_ = refill(in_);
    if (in_[0] != 0)
        fail("bad data");
    code_ = std::uint32_t(in_[1]) << 24 | std::uint32_t(in_[2]) << 16 | std::uint32_t(in_[3]) << 8 | in_[4];
    range_ = 0xFFFFFFFFu;
    in_ += 5;
    check_input_end(in_);
    if (code_ == range_)
        fail("bad data");
}

// ---- Input -------------------------------------------------------------------------------

void decoder::check_input_end(const std::uint8_t* in) const {
    if (input_ended_ && in > filled_)
        fail_truncated();
}

// Keeps the bytes not yet taken, reads a block behind them, and pads with
// zeros past the input's end; afterwards at least input_margin bytes lie
// ahead of the returned pointer.
const std::uint8_t* decoder::refill(const std::uint8_t* in) {
    if (input_ended_) {
        check_input_end(in);
        return in;
    }
    std::uint8_t* const buffer = input_.get();
    const std::size_t kept = std::size_t(filled_ - in);
    std::memmove(buffer, in, kept);
    std::uint8_t* end = buffer + kept;
    while (end < buffer + input_block) {
        const std::uint32_t n = source_->read(end, std::uint32_t(buffer + input_block - end));
        if (n == 0) {
            input_ended_ = true;
            std::memset(end, 0, input_margin);
            break;
        }
        end += n;
    }
    filled_ = end;
    check_ = input_ended_ ? end : end - input_margin;
    return buffer;
}

// ---- Output ------------------------------------------------------------------------------

std::uint64_t decoder::decode(stream::output& out, std::uint64_t limit) {
    std::uint64_t total = 0;
    while (!finished_ && total < limit) {
        std::uint64_t want = limit - total;
        if (sized_ && remaining_ < want)
            want = remaining_;
        const std::uint32_t room = circle_ - pos_;
        const std::uint32_t before = pos_;
        run(pos_ + std::uint32_t(want < room ? want : room));
        if (sized_) {
            remaining_ -= pos_ - before;
            if (remaining_ == 0)
                finished_ = true;
        }
        if (finished_)
            check_input_end(in_);
        if (pos_ != written_) {
            out.write(window_.get() + written_, pos_ - written_);
            total += pos_ - written_;
            written_ = pos_;
        }
        if (pos_ == circle_) {
            pos_ = written_ = 0;
            wrapped_ = true;
        }
    }
    return total;
}

// ---- The decoding loop ---------------------------------------------------------------------
//
// One turn decodes one symbol: a literal, a match, a repeated match or one
// repeated byte, and stops at `stop` (a match cut short there is finished
// by the next call). The coder's state lives in locals for the whole call
// and goes back to the members at its end; the few failures raise at once.
//
// Bits of literals and of bit trees are decoded without a branch on the
// bit (its value is hard to predict, and a mispredicted branch costs more
// than the few instructions that compute both outcomes); the decisions
// between kinds of symbol branch, as they mostly repeat.

void decoder::run(std::uint32_t stop) {
    std::uint16_t* const prob = probabilities_.get();
    std::uint8_t* const window = window_.get();
    const std::uint32_t circle = circle_;
    // A distance reaches what this round decoded, or what the window holds
    // once it wrapped; never more than the window's reach.
    const std::uint32_t reach = reach_;
    const std::uint32_t far = wrapped_ ? reach : 0;
    const bool empty = !wrapped_;                       // with pos == 0: nothing decoded yet
    const unsigned lc = props_.lc;
    const std::uint32_t lp_mask = (1u << props_.lp) - 1;
    const std::uint32_t pb_mask = (1u << props_.pb) - 1;

    std::uint32_t range = range_;
    std::uint32_t code = code_;
    const std::uint8_t* in = in_;
    const std::uint8_t* check = check_;
    std::uint32_t pos = pos_;
    unsigned state = state_;
    std::uint32_t rep0 = reps_[0], rep1 = reps_[1], rep2 = reps_[2], rep3 = reps_[3];
    std::uint32_t processed = processed_;

    auto normalize = [&] {
        if (range < range_top) {
            range <<= 8;
            code = (code << 8) | *in++;
        }
    };
    // A decision: branches on the bit.
    auto bit = [&](std::uint16_t& p) -> bool {
        const std::uint32_t bound = (range >> probability_bits) * p;
        if (code < bound) {
            range = bound;
            p = std::uint16_t(p + ((probability_one - p) >> move_bits));
            normalize();
            return false;
        }
        range -= bound;
        code -= bound;
        p = std::uint16_t(p - (p >> move_bits));
        normalize();
        return true;
    };
    // A tree bit: appended to `m`, computed without a branch on its value.
    auto tree_bit = [&](std::uint16_t& p, std::uint32_t& m) {
        const std::uint32_t v = p;
        const std::uint32_t bound = (range >> probability_bits) * v;
        const std::uint32_t one = code >= bound;
        const std::uint32_t mask = 0u - one;
        range = ((range - bound) & mask) | (bound & ~mask);
        code -= bound & mask;
        p = std::uint16_t(v + (((probability_one - v) >> move_bits) & ~mask) - ((v >> move_bits) & mask));
        m = (m << 1) | one;
        normalize();
    };
    auto tree = [&](std::uint16_t* probs, unsigned bits) {
        std::uint32_t m = 1;
        for (unsigned i = 0; i < bits; ++i)
            tree_bit(probs[m], m);
        return m - (1u << bits);
    };
    auto reverse_tree = [&](std::uint16_t* probs, unsigned bits) {
        std::uint32_t m = 1;
        std::uint32_t value = 0;
        for (unsigned i = 0; i < bits; ++i) {
            tree_bit(probs[m], m);
            value |= (m & 1) << i;
        }
        return value;
    };
    auto length = [&](std::uint16_t* probs, std::uint32_t pos_state) -> std::uint32_t {
        if (!bit(probs[length_layout::choice]))
            return tree(probs + length_layout::low + pos_state * length_low_count, length_low_bits);
        if (!bit(probs[length_layout::choice2]))
            return length_low_count +
                   tree(probs + length_layout::mid + pos_state * length_low_count, length_low_bits);
        return 2 * length_low_count + tree(probs + length_layout::high, length_high_bits);
    };
    auto behind = [&](std::uint32_t distance) {
        return pos >= distance ? pos - distance : pos + circle - distance;
    };

    if (pending_ != 0) {
        const std::uint32_t n = std::min(pending_, stop - pos);
        pos = copy(window, pos, rep0 + 1, n, circle);
        processed += n;
        pending_ -= n;
    }

    while (pos < stop) {
        if (in >= check) [[unlikely]] {
            in = refill(in);
            check = check_;
        }
        const std::uint32_t pos_state = processed & pb_mask;

        // ---- Literal ----
        if (!bit(prob[layout::is_match + state * position_states + pos_state])) {
            const unsigned previous = pos != 0 ? window[pos - 1] : empty ? 0 : window[circle - 1];
            std::uint16_t* const coder =
                prob + layout::literal +
                literal_coder_size * ((((processed & lp_mask) << lc) + (previous >> (8 - lc))));
            std::uint32_t m = 1;
            if (state < literal_states) {
                tree_bit(coder[m], m);
                tree_bit(coder[m], m);
                tree_bit(coder[m], m);
                tree_bit(coder[m], m);
                tree_bit(coder[m], m);
                tree_bit(coder[m], m);
                tree_bit(coder[m], m);
                tree_bit(coder[m], m);
            } else {
                // While the bits agree with the match byte's, they come
                // from the tree for that match bit (0x100 + 0x100 * bit);
                // from the first disagreement on, from the plain tree.
                std::uint32_t match = window[behind(rep0 + 1)];
                std::uint32_t agree = 0x100;
                do {
                    match <<= 1;
                    const std::uint32_t match_bit = match & agree;
                    tree_bit(coder[agree + match_bit + m], m);
                    agree &= ~(match_bit ^ (m << 8));
                } while (m < 0x100);
            }
            window[pos++] = std::uint8_t(m);
            ++processed;
            state = after_literal[state];
            continue;
        }

        // ---- Repeated match: which distance ----
        const bool repeated = bit(prob[layout::is_rep + state]);
        if (repeated) {
            if (pos == 0 && empty)
                fail("bad data");
            if (!bit(prob[layout::is_rep_g0 + state])) {
                if (!bit(prob[layout::is_rep0_long + state * position_states + pos_state])) {
                    // One byte from the last distance.
                    window[pos] = window[behind(rep0 + 1)];
                    ++pos;
                    ++processed;
                    state = after_short_rep(state);
                    continue;
                }
            } else {
                std::uint32_t distance;
                if (!bit(prob[layout::is_rep_g1 + state])) {
                    distance = rep1;
                } else {
                    if (!bit(prob[layout::is_rep_g2 + state])) {
                        distance = rep2;
                    } else {
                        distance = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = distance;
            }
        }

        // One length decoder for both kinds (each has its own probabilities).
        const std::uint32_t len = length(prob + (repeated ? layout::rep_length : layout::match_length), pos_state);

        if (repeated) {
            state = after_rep(state);
        } else {
            // ---- Match: a new distance ----
            state = after_match(state);
            const unsigned length_class = len < length_classes ? len : length_classes - 1;
            const unsigned slot = tree(prob + layout::slot + (length_class << slot_bits), slot_bits);
            std::uint32_t distance = slot;
            if (slot >= first_tree_slot) {
                const unsigned bits = (slot >> 1) - 1;
                distance = base_of(slot);
                if (slot < first_plain_slot) {
                    distance += reverse_tree(prob + layout::tree + distance, bits);
                } else {
                    // Plain bits: half the range each, no probability.
                    std::uint32_t plain = 0;
                    for (unsigned i = bits - align_bits; i != 0; --i) {
                        range >>= 1;
                        const std::uint32_t c = code - range;
                        const std::uint32_t below = 0u - (c >> 31);  // all ones when the bit is 0
                        code = c + (range & below);
                        plain = (plain << 1) + 1 + below;
                        normalize();
                    }
                    distance += plain << align_bits;
                    distance += reverse_tree(prob + layout::align, align_bits);
                }
            }
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            rep0 = distance;
            if ((rep0 >= pos && rep0 >= far) || rep0 >= reach) [[unlikely]] {
                if (rep0 == end_marker && !sized_) {
                    finished_ = true;
                    break;
                }
                fail("bad data");
            }
        }

        // ---- Copy ----
        std::uint32_t n = len + shortest_match;
        if (n > stop - pos) {
            pending_ = n - (stop - pos);
            n = stop - pos;
        }
        pos = copy(window, pos, rep0 + 1, n, circle);
        processed += n;
    }

    range_ = range;
    code_ = code;
    in_ = in;
    pos_ = pos;
    state_ = state;
    reps_[0] = rep0;
    reps_[1] = rep1;
    reps_[2] = rep2;
    reps_[3] = rep3;
    processed_ = processed;
}

}  // namespace algorithm::lzma
