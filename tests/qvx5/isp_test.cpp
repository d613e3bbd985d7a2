// The ISP decoder (QVX5 method 13) on hand-made streams: the header, code
// lengths sent with the meta code, the two literal/length codes, long
// lengths, the window, and every error it raises; then round trips through
// our encoder with each preset and with dynamic codes, at every level and
// on one thread or several.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/stream/crc32.h"
#include "foundation/stream/memory_input.h"
#include "foundation/stream/transforms.h"
#include "foundation/stream/vector_output.h"
#include "foundation/un/exception.h"
#include "qvx5/algorithm/isp/decompressor.h"
#include "qvx5/algorithm/isp/encoder.h"
#include "tests/support/bit_writer.h"
#include "tests/support/mixed_data.h"
#include "tests/support/recording_output.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using test_support::recording_output;
namespace isp = algorithm::isp;

// The shared writer with ISP's meta code.
class bit_writer : public test_support::bit_writer {
public:
    void meta(unsigned symbol) { bits(isp::meta_code[symbol].bits, isp::meta_code[symbol].length); }
};

// A canonical code worked out here, independently of the library: by
// length, then symbol; 0 or less means no code.
struct code_set {
    std::vector<int> lengths;
    std::vector<unsigned> codes;
    explicit code_set(std::vector<int> l) : lengths(std::move(l)), codes(lengths.size()) {
        unsigned code = 0;
        int previous = 0;
        bool first = true;
        for (int length = 1; length <= 32; ++length) {
            for (std::size_t s = 0; s < lengths.size(); ++s) {
                if (lengths[s] != length)
                    continue;
                if (!first)
                    code = (code + 1) << (length - previous);
                else
                    code = 0;
                first = false;
                previous = length;
                codes[s] = code;
            }
        }
    }
    void put(bit_writer& w, unsigned symbol) const { w.code(codes[symbol], unsigned(lengths[symbol])); }
};

// Literals 9 bits, lengths 256-319 8 bits, the end 2 bits; distances 0-15
// 5 bits, 16 one bit. Both complete.
std::vector<int> plain_literals() {
    std::vector<int> l(321, 9);
    std::fill(l.begin() + 256, l.begin() + 320, 8);
    l[320] = 2;
    return l;
}
std::vector<int> plain_distances() {
    std::vector<int> l(17, 5);
    l[16] = 1;
    return l;
}

void send_lengths(bit_writer& w, const std::vector<int>& lengths) {
    for (int l : lengths)
        w.meta(l >= 1 ? unsigned(l - 1) : isp::meta_no_code);
}

// A stream header with dynamic codes; the second code is the first when
// `second` is empty (the "same" bit).
bit_writer dynamic(const code_set& first, const code_set* second, const code_set& distance) {
    bit_writer w;
    w.bits(unsigned(distance.lengths.size()) - 10, 3);
    w.bits(second ? 0 : 1, 1);
    w.bits(0, 4);
    send_lengths(w, first.lengths);
    if (second)
        send_lengths(w, second->lengths);
    send_lengths(w, distance.lengths);
    return w;
}

// Writes a match with the distance code of `distance` symbols.
void put_match(bit_writer& w, const code_set& lit, const code_set& dist, unsigned length, unsigned distance) {
    if (length <= 64) {
        lit.put(w, length + 253);
    } else if (length - 65 < 1024) {
        lit.put(w, 318);
        w.bits(length - 65, 10);
    } else {
        lit.put(w, 319);
        w.bits(length - 65, 15);
    }
    const unsigned d = isp::distance_symbol(distance);
    dist.put(w, d);
    if (d > 1)
        w.bits(distance - 1 - (1u << (d - 1)), d - 1);
}

struct decoded {
    bytes data;
    std::vector<std::uint32_t> writes;  // the size of each write
};

decoded decode(const bytes& stream) {
    stream::memory_input in(stream::block(stream.data(), stream.size()));
    recording_output out;
    isp::decompressor d;
    stream::decompress_transform transform(d, 65536, 0);
    transform.process_full(in, out);
    return {out.data, out.writes};
}

std::string decode_error(const bytes& stream) {
    try {
        decode(stream);
    } catch (const algorithm::exception& e) {
        EXPECT_EQ(e.where(), "algorithm::isp::decompressor");
        return e.what();
    }
    return "no error";
}

std::string text(const decoded& out) { return std::string(out.data.begin(), out.data.end()); }

TEST(IspDecoder, PresetAbove5IsRefusedBeforeAnyOutput) {
    for (unsigned preset = 6; preset < 16; ++preset)
        EXPECT_EQ(decode_error({std::uint8_t(preset << 4), 0xFF, 0xFF}), "preset index out of range") << preset;
}

TEST(IspDecoder, Preset1LiteralsAndEnd) {
    const isp::preset p = isp::preset_lengths(1);
    const code_set first(std::vector<int>(p.first.begin(), p.first.end()));
    bit_writer w;
    w.bits(1 << 4, 8);
    for (char c : std::string("preset one"))
        first.put(w, std::uint8_t(c));
    first.put(w, 320);
    EXPECT_EQ(text(decode(w.bytes())), "preset one");
}

TEST(IspDecoder, FixedValuesOfThePresets) {
    const isp::preset one = isp::preset_lengths(1);
    EXPECT_EQ(std::vector<int>(one.distance.begin(), one.distance.begin() + one.distance_count),
              (std::vector<int>{5, 6, 3, 3, 3, 3, 3, 3, 3, 4, 6}));
    EXPECT_EQ(std::vector<int>(one.first.begin(), one.first.begin() + 8), (std::vector<int>{4, 5, 7, 8, 8, 9, 9, 9}));
    const isp::preset four = isp::preset_lengths(4);
    EXPECT_EQ(std::vector<int>(four.distance.begin(), four.distance.begin() + four.distance_count),
              (std::vector<int>{3, 6, 5, 4, 2, 3, 3, 3, 4, 4, 6}));
    // Every preset code is complete, with lengths 2 to 18.
    for (unsigned index = 1; index <= 5; ++index) {
        const isp::preset p = isp::preset_lengths(index);
        EXPECT_EQ(p.distance_count, index == 2 ? 13u : index == 3 ? 14u : 11u);
        auto kraft = [](const std::uint8_t* l, unsigned n) {
            double sum = 0;
            for (unsigned i = 0; i < n; ++i) {
                EXPECT_TRUE(l[i] >= 2 && l[i] <= 18);
                sum += 1.0 / double(1u << l[i]);
            }
            return sum;
        };
        EXPECT_EQ(kraft(p.first.data(), 321), 1.0) << index;
        EXPECT_EQ(kraft(p.second.data(), 321), 1.0) << index;
        EXPECT_EQ(kraft(p.distance.data(), p.distance_count), 1.0) << index;
    }
}

TEST(IspDecoder, MatchesAndLongLengths) {
    const code_set lit(plain_literals()), dist(plain_distances());
    struct row {
        const char* why;
        unsigned length;
        unsigned distance;
    } rows[] = {
        {"distance 1, length 10 repeats the byte", 10, 1},
        {"symbol 318 with 0: length 65", 65, 1},
        {"symbol 318 at its top: 1088", 1088, 1},
        {"symbol 319 with 32767: length 32832", 32832, 1},
    };
    for (const row& r : rows) {
        bit_writer w = dynamic(lit, nullptr, dist);
        lit.put(w, 'z');
        put_match(w, lit, dist, r.length, r.distance);
        lit.put(w, 320);
        EXPECT_EQ(text(decode(w.bytes())), std::string(r.length + 1, 'z')) << r.why;
    }
}

TEST(IspDecoder, WindowWritesAndAMatchAcrossItsEnd) {
    const code_set lit(plain_literals()), dist(plain_distances());
    bit_writer w = dynamic(lit, nullptr, dist);
    std::string expected;
    for (unsigned i = 0; i < 63990; ++i) {
        expected += char(i % 251);
        lit.put(w, i % 251);
    }
    // Crosses position 64000 and goes on at the window's start.
    put_match(w, lit, dist, 40, 300);
    for (unsigned i = 0; i < 40; ++i)
        expected += expected[expected.size() - 300];
    // Reaches back the whole window, then fills a second one and more.
    for (unsigned i = 0; i < 4; ++i) {
        put_match(w, lit, dist, 32832, 64000);
        for (unsigned k = 0; k < 32832; ++k)
            expected += expected[expected.size() - 64000];
    }
    lit.put(w, 320);
    const decoded out = decode(w.bytes());
    EXPECT_TRUE(text(out) == expected);
    std::vector<std::uint32_t> writes(expected.size() / 64000, 64000);
    writes.push_back(std::uint32_t(expected.size() % 64000));
    EXPECT_EQ(out.writes, writes) << "whole windows, then the rest";
}

TEST(IspDecoder, TheSecondCodeFollowsMatchesAndTheSameBitCopiesTheFirst) {
    const code_set lit(plain_literals()), dist(plain_distances());
    // After a match the second code: here the end is 1 bit and 'y' 2 bits.
    std::vector<int> l(321, -1);
    l[320] = 1;
    l['y'] = 2;
    const code_set second(l);
    bit_writer w = dynamic(lit, &second, dist);
    lit.put(w, 'x');
    put_match(w, lit, dist, 3, 1);
    second.put(w, 'y');
    put_match(w, lit, dist, 3, 1);
    second.put(w, 320);
    EXPECT_EQ(text(decode(w.bytes())), "xxxxyyyy");

    bit_writer same = dynamic(lit, nullptr, dist);
    lit.put(same, 'x');
    put_match(same, lit, dist, 3, 1);
    lit.put(same, 'y');
    lit.put(same, 320);
    EXPECT_EQ(text(decode(same.bytes())), "xxxxy");
}

TEST(IspDecoder, MetaSymbolsForNoCodeRunsAndSteps) {
    // First code: 'a' 1 bit, 'b' and the end 2 bits, everything else left
    // out with symbol 31; the left-out stretches sent as runs.
    bit_writer w;
    w.bits(0, 3);  // 10 distance lengths
    w.bits(1, 1);
    w.bits(0, 4);
    w.meta(isp::meta_no_code);  // 0: -1
    w.meta(isp::meta_repeat_long);
    w.bits(0, 6);  // 11 more entries in all: 1-11
    w.meta(isp::meta_repeat_long);
    w.bits(63, 6);  // 74: 12-85
    for (unsigned i = 86; i < 'a'; i += 1)
        w.meta(isp::meta_repeat_short), w.bits(0, 1);
    w.meta(0);                                   // 'a': 1
    w.meta(isp::meta_plus_one);                  // 'b': 2
    w.meta(isp::meta_no_code);                   // 'c': -1
    w.meta(isp::meta_repeat_long), w.bits(63, 6);  // 100-173
    w.meta(isp::meta_repeat_long), w.bits(63, 6);  // 174-247
    w.meta(isp::meta_repeat), w.bits(7, 3);        // 248-257
    w.meta(isp::meta_repeat_long), w.bits(51, 6);  // 258-319
    w.meta(1);                                     // 320: 2
    for (unsigned d = 0; d < 10; ++d)
        w.meta(3);  // distance lengths 4 (incomplete, unused)
    std::vector<int> l(321, -1);
    l['a'] = 1;
    l['b'] = 2;
    l[320] = 2;
    const code_set lit(l);
    for (char c : std::string("abba"))
        lit.put(w, std::uint8_t(c));
    lit.put(w, 320);
    EXPECT_EQ(text(decode(w.bytes())), "abba");
}

TEST(IspDecoder, MalformedStreamsEndWithAnError) {
    const code_set lit(plain_literals()), dist(plain_distances());
    struct row {
        const char* why;
        std::string what;
        bytes stream;
    };
    std::vector<row> rows;
    {
        bit_writer w = dynamic(lit, nullptr, dist);
        lit.put(w, 'a');
        put_match(w, lit, dist, 3, 2);
        rows.push_back({"a distance before the first byte", "invalid distance", w.bytes()});
    }
    {
        bit_writer w = dynamic(lit, nullptr, dist);
        for (int i = 0; i < 10; ++i)
            lit.put(w, 'a');
        lit.put(w, 256);
        dist.put(w, 16);
        w.bits(32767, 15);  // distance 65536
        rows.push_back({"a distance beyond the window", "invalid distance", w.bytes()});
    }
    {
        bit_writer w = dynamic(lit, nullptr, dist);
        for (int i = 0; i < 8; ++i)
            lit.put(w, 0xFF);
        lit.put(w, 320);
        bytes cut = w.bytes();
        cut.resize(cut.size() - 3);
        rows.push_back({"input that ends before the end symbol", "unexpected end of compressed data", cut});
    }
    {
        std::vector<int> l = plain_literals();
        l[320] = -1;  // leaves a quarter of the table empty
        const code_set holes(l);
        bit_writer w = dynamic(holes, nullptr, dist);
        w.code(3, 2);
        w.bits(0, 30);
        rows.push_back({"a code that leads to an empty entry", "invalid code", w.bytes()});
    }
    {
        bit_writer w;
        w.bits(0, 8);
        w.meta(4);
        for (int i = 0; i < 5; ++i)
            w.meta(isp::meta_repeat_long), w.bits(63, 6);
        rows.push_back({"a run past the last length", "invalid code lengths", w.bytes()});
    }
    {
        bit_writer w;
        w.bits(0, 8);
        for (int i = 0; i < 40; ++i)
            w.meta(isp::meta_plus_one);
        for (int i = 0; i < 3; ++i)
            w.meta(isp::meta_repeat_long), w.bits(63, 6);
        w.meta(isp::meta_repeat_long), w.bits(48, 6);
        rows.push_back({"a length beyond 32 bits", "invalid code lengths", w.bytes()});
    }
    for (const row& r : rows)
        EXPECT_EQ(decode_error(r.stream), r.what) << r.why;
}

// ---- Round trips through our encoder ----------------------------------------------

bytes compress(const bytes& data, int codes, unsigned level = isp::best_level, unsigned threads = 0) {
    stream::memory_input in(stream::block(data.data(), data.size()));
    bytes packed;
    stream::vector_output out(packed, 0);
    isp::compress(in, out, codes, level, threads);
    return packed;
}

bytes sample_text(std::size_t size) {
    static const char* words[] = {"archive ", "the ", "window ", "of ", "match ", "code ", "length\n", "a ", "QVX5 "};
    std::mt19937 random(7);
    bytes out;
    while (out.size() < size) {
        const std::string w = words[random() % 9];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(size);
    return out;
}

constexpr std::size_t window_reach = isp::window_size;

bytes sample_random(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    bytes out(size);
    for (auto& b : out)
        b = std::uint8_t(random());
    return out;
}

TEST(IspEncoder, RoundTripsWithEveryPresetAndDynamicCodes) {
    struct row {
        const char* why;
        bytes data;
    };
    bytes runs(200000, 0);
    std::fill(runs.begin() + 70000, runs.begin() + 140000, 0xAB);
    bytes mixed = sample_text(150000);
    const bytes noise = sample_random(80000, 3);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    mixed.insert(mixed.end(), mixed.begin(), mixed.begin() + 90000);
    const row rows[] = {
        {"empty", {}},
        {"one byte", {0x42}},
        {"runs", runs},
        {"text", sample_text(100000)},
        {"random", sample_random(70000, 1)},
        {"text, noise and a far repeat", mixed},
    };
    for (const row& r : rows) {
        for (int codes = isp::choose_smallest; codes <= 5; ++codes) {
            const bytes packed = compress(r.data, codes);
            EXPECT_TRUE(decode(packed).data == r.data) << r.why << ", codes " << codes;
        }
        // Below level 9 a preset's parse is the chunks' parse under fixed
        // prices, the same for each preset: one preset per level (choosing
        // the smallest only picks among these streams).
        for (unsigned level = isp::fastest_level; level < isp::best_level; ++level) {
            for (const int codes : {isp::dynamic_codes, int(level % 5 + 1)}) {
                const bytes packed = compress(r.data, codes, level);
                EXPECT_TRUE(decode(packed).data == r.data) << r.why << ", codes " << codes << ", level " << level;
            }
        }
    }
}

// Noise (its first `doubled` bytes said twice) followed by a repeat of
// some of it: the repeat costs a few bytes when the encoder finds it (one or
// two matches), a byte a byte when the window does not reach it; either way
// the stream decodes.
TEST(IspEncoder, FindsEveryRepeatTheWindowReaches) {
    struct row {
        const char* why;
        std::size_t noise, doubled, from, repeat;  // bytes [from, from + repeat) are repeated
        bool reached;
    };
    const row rows[] = {
        {"a repeat far longer than the longest match the finder looks for", 20000, 0, 0, 20000, true},
        {"a repeat longer than the longest length", 40000, 0, 0, 40000, true},
        {"at the window's full reach", window_reach, 0, 0, 1000, true},
        {"one byte beyond its reach", window_reach + 1, 0, 0, 1000, false},
        // The second copy is one match, so the parse looks for no match
        // within it; the first is out of reach.
        {"from within a long match", 63000, 5000, 7000, 1000, true},
    };
    for (const row& r : rows) {
        bytes data = sample_random(r.noise, 5);
        data.insert(data.begin() + long(r.doubled), data.begin(), data.begin() + long(r.doubled));
        const std::size_t alone = compress(data, isp::dynamic_codes).size();
        data.insert(data.end(), data.begin() + long(r.from), data.begin() + long(r.from + r.repeat));
        const bytes packed = compress(data, isp::dynamic_codes);
        EXPECT_TRUE(decode(packed).data == data) << r.why;
        if (r.reached)
            EXPECT_LT(packed.size(), alone + 16) << r.why;
        else
            EXPECT_GT(packed.size(), alone + r.repeat * 9 / 10) << r.why;
    }
}

// The least mixed data that reaches every limit of the encoder: past the
// size up to which presets are tried (so none is), and two dozen parse
// slices, each with a whole window of data behind it. Level 9 (the
// default) is the parse the encoder had before it had levels: its stream,
// pinned when the levels came, stays the same byte for byte.
TEST(IspEncoder, ThreeMegabytesOfMixedData) {
    const bytes data = test_support::mixed_data(3u << 20, 11);
    const bytes packed = compress(data, isp::choose_smallest);
    EXPECT_LT(packed.size(), data.size() / 2);
    EXPECT_TRUE(decode(packed).data == data);
    stream::crc32 crc;
    crc.update(packed.data(), packed.size());
    EXPECT_EQ(packed.size(), 162122u);
    EXPECT_EQ(crc.value(), 0x36e92a0cu);
}

// Below level 9 the input is parsed in chunks of 1 MiB on worker threads:
// three chunks, the last one short, make every thread count take a
// different path (all on the caller's thread; a worker reused; fewer
// chunks than workers). The stream is the same whatever the number (the
// chunks go the same way at every level: the fastest, the default and the
// slowest show it), and every level round-trips, each smaller than level 1.
// Level 9 finds its matches in parts of eight slices (1 MiB) or more, each
// finder first entering the 64000 bytes before its part, and parses its
// slices of 128 KiB on every thread from both states a slice may start in:
// on more than one thread its stream is still the one thread's. It needs
// less data to reach those paths (two parts, ten slices), and it is the
// slowest level by far, so it has a shorter input of its own.
TEST(IspEncoder, EveryLevelGivesOneStreamWhateverTheThreads) {
    const bytes data = test_support::mixed_data((2u << 20) + 100000, 12);
    std::size_t fastest = 0;
    for (unsigned level = isp::fastest_level; level < isp::best_level; ++level) {
        const bytes one = compress(data, isp::choose_smallest, level, 1);
        EXPECT_TRUE(decode(one).data == data) << "level " << level;
        if (level == 1 || level == 5 || level == 8)
            for (const unsigned threads : {2u, 4u})
                EXPECT_TRUE(compress(data, isp::choose_smallest, level, threads) == one)
                    << "level " << level << ", " << threads << " threads";
        if (level == isp::fastest_level)
            fastest = one.size();
        else
            EXPECT_LT(one.size(), fastest) << "level " << level << " smaller than level 1";
    }
    const bytes part(data.begin(), data.begin() + (1u << 20) + 200000);
    const bytes best = compress(part, isp::choose_smallest, isp::best_level, 1);
    EXPECT_TRUE(decode(best).data == part) << "level 9";
    EXPECT_LT(best.size(), compress(part, isp::choose_smallest, isp::fastest_level, 1).size())
        << "level 9 smaller than level 1";
    for (const unsigned threads : {2u, 4u})
        EXPECT_TRUE(compress(part, isp::choose_smallest, isp::best_level, threads) == best)
            << "level 9, " << threads << " threads";
}

// Level 9 joins its slices on the path of the state the slice before ended
// in. A last slice of 40 bytes ends before its two paths are looked at for
// a meeting, so each is walked back whole (these 40 bytes, from another
// seed, parse one way after a literal and another after a match); the
// slice before it ends either in a match (its last 300 bytes repeat those
// 1000 bytes before, within every preset's reach) or in literals (its last
// 64 bytes are noise), so each of the two paths is the one taken in one
// row. Small inputs also try the presets, each with matches of its own
// reach.
TEST(IspEncoder, LevelNineJoinsItsSlicesAsOneThreadDoes) {
    constexpr std::size_t slice = 1u << 17;
    bytes ending_in_a_match = test_support::mixed_data(slice + 40, 13);
    std::copy_n(ending_in_a_match.begin() + slice - 1300, 300, ending_in_a_match.begin() + slice - 300);
    const bytes tail = test_support::mixed_data(40, 41);
    std::copy(tail.begin(), tail.end(), ending_in_a_match.begin() + slice);
    bytes ending_in_literals = ending_in_a_match;
    std::mt19937 noise(5);
    for (std::size_t i = slice - 64; i < slice; ++i)
        ending_in_literals[i] = std::uint8_t(noise());
    const struct {
        const char* why;
        const bytes& data;
    } rows[] = {
        {"the slice before the last ends in a match", ending_in_a_match},
        {"the slice before the last ends in literals", ending_in_literals},
    };
    for (const auto& row : rows) {
        const bytes one = compress(row.data, isp::choose_smallest, isp::best_level, 1);
        EXPECT_TRUE(decode(one).data == row.data) << row.why;
        for (const unsigned threads : {2u, 4u})
            EXPECT_TRUE(compress(row.data, isp::choose_smallest, isp::best_level, threads) == one)
                << row.why << ", " << threads << " threads";
    }
}

TEST(IspEncoder, RefusesALevelOutsideOneToNine) {
    for (const unsigned level : {0u, 10u}) {
        try {
            compress(sample_text(100), isp::choose_smallest, level);
            ADD_FAILURE() << "level " << level << " was taken";
        } catch (const algorithm::exception& e) {
            EXPECT_STREQ(e.what(), "invalid level");
        }
    }
}

TEST(IspEncoder, ChoosesThePresetForSmallInputs) {
    const bytes data = sample_text(300);
    const bytes smallest = compress(data, isp::choose_smallest);
    EXPECT_NE(smallest[0] >> 4, 0) << "a preset";
    EXPECT_LE(smallest.size(), compress(data, isp::dynamic_codes).size());
    const bytes large = sample_text(400000);
    EXPECT_LT(compress(large, isp::choose_smallest).size(), large.size() / 3);
}

}  // namespace
