// The ISP encoder (QVX5 method 13), the write side of
// algorithm::isp::decompressor: LZ77 over the 64000-byte window with one
// code set for the whole stream: two literal/length codes (after a
// literal, after a match) and a distance code, sent with the meta code, or
// one of the five presets when that makes the stream smaller (presets reach
// back 1024 to 8192 bytes only, so they pay off for small inputs).
// docs/qvx5.md describes the stream.
//
// The parse is chosen by cost: binary trees list every position's matches
// (each length at its nearest distance), found once, and the cheapest parse
// under the last parse's symbol shares (a shortest path) gives the next
// codes, until a parse gains little, then once more under the best codes'
// own lengths (five parses on mixed data); a preset's parse is the
// cheapest under its own fixed codes. That is level 9, about 3 MB/s on two
// processors: its matches are found in parts and each parse's slices are
// parsed on worker threads, each joined to the one before exactly as one
// thread would have. The lower levels look less far and parse chunks on
// worker threads, once.
//
// The whole input is held in memory with its parsed symbols (at level 9
// also its matches, about ten bytes per input byte).
#pragma once

#include <array>
#include <cstdint>

#include "foundation/stream/input.h"
#include "foundation/stream/output.h"
#include "qvx5/algorithm/isp/code.h"

namespace algorithm::isp {

// Which codes to send: the smallest stream, the dynamic codes, or preset
// 1 to 5.
constexpr int choose_smallest = -1;
constexpr int dynamic_codes = 0;

// Levels 1 to 9: how hard the encoder looks for a smaller stream. Level 9
// parses the whole input as one, five or six times over (encoder.cpp);
// the others parse chunks of 1 MiB on their own. Both work on `threads`
// threads (0: one per processor), at 1 fast and at 8 a little larger than 9. The
// stream depends on the input, `codes` and the level alone, never on the
// number of threads. Any other level raises algorithm::exception
// "invalid level".
constexpr unsigned fastest_level = 1;
constexpr unsigned best_level = 9;

void compress(stream::input& source, stream::output& target, int codes = choose_smallest,
              unsigned level = best_level, unsigned threads = 0);

// How often the encoder uses each symbol on some data when it may reach
// back at most `max_distance` bytes: what the presets were made from
// (make_presets.py).
struct symbol_counts {
    std::array<std::uint64_t, literal_symbols> first{};
    std::array<std::uint64_t, literal_symbols> second{};
    std::array<std::uint64_t, max_distance_symbols> distance{};
};
void count_symbols(stream::input& source, std::uint32_t max_distance, symbol_counts& counts);

// The distance a preset's code reaches (11 symbols: 1024 bytes).
std::uint32_t preset_reach(unsigned distance_symbols);

}  // namespace algorithm::isp
