// What the Quorvel decoder and encoder share (docs/qvx5.md, method 15): the
// adaptive frequency model, the arithmetic coder's geometry, the models'
// parameters, the symbol alphabet of the move-to-front stage and the
// randomisation table.
//
// Both sides must update their models identically after every symbol, so
// the one update() below is used by both.
#pragma once

#include <array>
#include <cstdint>

namespace algorithm::quorvel {

// ---- Arithmetic coder geometry -----------------------------------------------
//
// The code value has 26 significant bits. The range starts at 2^25 and is
// doubled (one more bit read or written) whenever it falls to 2^24 or below,
// so a symbol's scale (range / total, total at most 1024) never drops below
// 2^14 and no interval ever becomes empty.
inline constexpr unsigned precision = 26;
inline constexpr std::uint32_t initial_range = 1u << (precision - 1);
inline constexpr std::uint32_t renormalise_at = 1u << (precision - 2);

// ---- Frequency model -------------------------------------------------------------
//
// n symbols, each with a frequency that grows by `increment` when it is
// coded; when the total passes `limit` every frequency is halved (rounding
// up, so none reaches 0). The cumulative interval of symbol k is the sum of
// the frequencies before it up to that sum plus its own.
inline constexpr unsigned largest_model = 128;

struct frequency_model {
    std::array<std::uint32_t, largest_model> freq;
    std::uint32_t total;
    std::uint32_t increment;
    std::uint32_t limit;
    unsigned n;

    frequency_model(unsigned symbols, std::uint32_t step, std::uint32_t most)
        : total(0), increment(step), limit(most), n(symbols) {
        reset();
    }

    void reset() {
        for (unsigned k = 0; k < n; ++k)
            freq[k] = increment;
        total = n * increment;
    }

    void update(unsigned k) {
        freq[k] += increment;
        total += increment;
        if (total > limit) {
            total = 0;
            for (unsigned i = 0; i < n; ++i)
                total += freq[i] = (freq[i] + 1) >> 1;
        }
    }
};

// ---- The models and what they code ---------------------------------------------
//
// One bit model for the stream's flags and numbers; per block a selector
// model and seven value models. Selectors: 0 and 1 are the digits 1 and 2 of
// a zero run's length (bijective base 2, least significant first), 2 is the
// move-to-front value 1, 3 to 9 the values 2^(s-2) to 2^(s-1) - 1 (the offset
// coded with the value model of s), 10 ends the block.
inline frequency_model make_bit_model() { return {2, 1, 256}; }

inline constexpr unsigned selectors = 11;
inline constexpr unsigned selector_run_one = 0;
inline constexpr unsigned selector_run_two = 1;
inline constexpr unsigned selector_one = 2;
inline constexpr unsigned first_value_selector = 3;
inline constexpr unsigned selector_end = 10;
inline constexpr unsigned value_models = selector_end - first_value_selector;

struct block_models {
    frequency_model selector{selectors, 8, 1024};
    // For selectors 3 to 9: 2, 4, ... 128 symbols.
    std::array<frequency_model, value_models> value{{{2, 8, 1024},
                                                     {4, 4, 1024},
                                                     {8, 4, 1024},
                                                     {16, 4, 1024},
                                                     {32, 2, 1024},
                                                     {64, 2, 1024},
                                                     {128, 1, 1024}}};

    void reset() {
        selector.reset();
        for (frequency_model& m : value)
            m.reset();
    }
};

// ---- Stream constants ------------------------------------------------------------
inline constexpr std::uint32_t magic_first = 0x51;   // 'Q'
inline constexpr std::uint32_t magic_second = 0x76;  // 'v'
inline constexpr unsigned smallest_block_exponent = 9;
inline constexpr unsigned largest_block_exponent = 24;
inline constexpr unsigned block_exponent_bits = 4;

// ---- Randomisation table -----------------------------------------------------------
//
// A randomised block has the lowest bit of some bytes flipped before
// sorting; the positions are the running sums of these 256 steps (cycled).
// The table is ours and part of the format, so it is made by a rule rather
// than typed in: a 32-bit xorshift generator (x ^= x << 13, x ^= x >> 17,
// x ^= x << 5) seeded with 0x51767835 ("Qvx5"), stepped once before each
// entry; entry k is 97 + (x mod 512), a step of 97 to 608 bytes.
struct randomisation_table {
    std::array<std::uint32_t, 256> step{};
};

constexpr randomisation_table make_randomisation_table() {
    randomisation_table t;
    std::uint32_t x = 0x51767835u;
    for (std::uint32_t& s : t.step) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s = 97 + (x % 512);
    }
    return t;
}

inline constexpr randomisation_table randomisation = make_randomisation_table();

// Flips the lowest bit of the bytes at the table's positions below `length`
// (its own inverse, so the encoder and the decoder both call it).
inline void flip_randomised(std::uint8_t* block, std::uint32_t length) {
    std::uint64_t position = 0;
    for (unsigned k = 0;; k = (k + 1) & 255) {
        position += randomisation.step[k];
        if (position >= length)
            break;
        block[position] ^= 1;
    }
}

}  // namespace algorithm::quorvel
