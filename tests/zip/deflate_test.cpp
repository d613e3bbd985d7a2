// The Deflate decompressor on hand-made streams: output rhythm, window wrap,
// the acceptance rules for odd code tables, and every error it raises; and
// the codes only Deflate64 has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "foundation/un/exception.h"
#include "tests/support/bit_writer.h"
#include "tests/support/recording_output.h"
#include "zip/algorithm/deflate/decompressor.h"
#include "zip/algorithm/zip/huft.h"

namespace {

using test_support::recording_output;

// The shared writer with Deflate's records.
class bit_writer : public test_support::bit_writer {
public:
    // Fixed-Huffman literal/length and distance codes.
    void fixed_symbol(unsigned s) {
        if (s < 144)
            code(0x30 + s, 8);
        else if (s < 256)
            code(0x190 + s - 144, 9);
        else if (s < 280)
            code(s - 256, 7);
        else
            code(0xC0 + s - 280, 8);
    }
    void block(bool final, unsigned type) {
        bits(final, 1);
        bits(type, 2);
    }
    void stored(const std::vector<std::uint8_t>& data, bool final) {
        block(final, 0);
        align();
        bits(unsigned(data.size()), 16);
        bits(~unsigned(data.size()) & 0xFFFF, 16);
        for (auto b : data)
            byte(b);
    }
};

struct result {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> writes;
    std::vector<std::uint64_t> produced;  // every produce() result
};

template <class Decompressor = algorithm::deflate::decompressor>
result inflate(const std::vector<std::uint8_t>& compressed) {
    stream::memory_input in(compressed);
    recording_output out;
    Decompressor d;
    d.start(in);
    result r;
    for (int guard = 0; guard < 1000; ++guard) {
        const std::uint64_t n = d.produce(out, 1048576);
        r.produced.push_back(n);
        if (n == stream::unknown)
            break;
    }
    r.bytes = out.data;
    r.writes = out.writes;
    return r;
}

std::string error_of(const std::vector<std::uint8_t>& compressed) {
    try {
        inflate(compressed);
    } catch (const algorithm::exception& e) {
        return e.where() + ": " + e.what();
    }
    return "no error";
}

const std::string decompressor = "algorithm::deflate::decompressor: ";

TEST(Deflate, EmptyStoredBlockProducesZeroThenEnd) {
    bit_writer w;
    w.stored({}, true);
    const result r = inflate(w.bytes());
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_EQ(r.produced, (std::vector<std::uint64_t>{0, stream::unknown}));
}

TEST(Deflate, OutputLeavesInWholeWindowsThenTheRest) {
    std::vector<std::uint8_t> data(40000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 7 + i / 300);
    bit_writer w;
    w.stored(data, true);
    const result r = inflate(w.bytes());
    EXPECT_EQ(r.bytes, data);
    EXPECT_EQ(r.writes, (std::vector<std::uint32_t>{32768, 7232}));
}

TEST(Deflate, DistanceOneRepeatsThePreviousByte) {
    bit_writer w;
    w.block(true, 1);
    w.fixed_symbol('x');
    w.fixed_symbol(285);  // length 258
    w.code(0, 5);         // distance 1
    w.fixed_symbol(256);
    EXPECT_EQ(inflate(w.bytes()).bytes, std::vector<std::uint8_t>(259, 'x'));
}

TEST(Deflate, BackReferenceAcrossTheWindowEnd) {
    std::vector<std::uint8_t> data(32760);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i % 251);
    bit_writer w;
    w.stored(data, false);
    w.block(true, 1);
    w.fixed_symbol(269);  // lengths 19..22
    w.bits(1, 2);         // 20
    w.code(6, 5);         // distances 9..12
    w.bits(1, 2);         // 10
    w.fixed_symbol(256);
    std::vector<std::uint8_t> expected = data;
    for (int i = 0; i < 20; ++i)
        expected.push_back(expected[expected.size() - 10]);
    const result r = inflate(w.bytes());
    EXPECT_EQ(r.bytes, expected);
    EXPECT_EQ(r.writes.front(), 32768u);
}

TEST(Deflate, ReferenceBeforeTheFirstByteReadsZeros) {
    bit_writer w;
    w.block(true, 1);
    w.fixed_symbol('q');
    w.fixed_symbol(257);  // length 3
    w.code(4, 5);         // distances 5..6
    w.bits(1, 1);         // 6
    w.fixed_symbol(256);
    EXPECT_EQ(inflate(w.bytes()).bytes, (std::vector<std::uint8_t>{'q', 0, 0, 0}));
}

// A dynamic block over the literal 'a', end of block and length code 257,
// with exactly one distance code (an incomplete distance code). The
// code-length sequence optionally starts with a repeat code 16.
std::vector<std::uint8_t> one_distance_block(bool use_missing_distance, bool start_with_repeat,
                                             bool with_data = true) {
    bit_writer w;
    w.block(true, 2);
    w.bits(1, 5);   // 258 literal/length codes
    w.bits(0, 5);   // 1 distance code
    w.bits(14, 4);  // 18 code-length code lengths
    // Order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1: symbols 0, 1, 2,
    // 18 and (when used) 16 get 3-bit codes in symbol order, 000 upwards (an
    // incomplete code).
    const unsigned order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    for (unsigned s : order)
        w.bits((s == 0 || s == 1 || s == 2 || s == 18 || (s == 16 && start_with_repeat)) ? 3 : 0, 3);
    auto cl = [&](unsigned s) { w.code(s == 16 ? 3 : s == 18 ? (start_with_repeat ? 4 : 3) : s, 3); };
    if (start_with_repeat) {
        cl(16);
        w.bits(0, 2);  // 3 times the previous length, which is still 0
        cl(18);
        w.bits(94 - 11, 7);
    } else {
        cl(18);
        w.bits(97 - 11, 7);
    }
    cl(1);  // 'a'
    cl(18);
    w.bits(127, 7);  // 138 zeros
    cl(18);
    w.bits(20 - 11, 7);
    cl(2);  // 256
    cl(2);  // 257
    cl(1);  // distance code 0
    if (!with_data)
        return w.bytes();
    // Codes: 'a' 0, end of block 10, length 3 is 11; distance 0 is 0.
    w.code(0, 1);
    w.code(3, 2);
    w.code(use_missing_distance ? 1 : 0, 1);
    w.code(2, 2);
    return w.bytes();
}

TEST(Deflate, IncompleteDistanceCodeDecodesUntilTheMissingCodeIsUsed) {
    EXPECT_EQ(inflate(one_distance_block(false, false)).bytes, std::vector<std::uint8_t>(4, 'a'));
    EXPECT_EQ(inflate(one_distance_block(false, true)).bytes, std::vector<std::uint8_t>(4, 'a'));
    EXPECT_EQ(error_of(one_distance_block(true, false)), decompressor + "bad code");
}

TEST(Deflate, BytesAfterTheStreamStayInTheInput) {
    bit_writer w;
    w.block(true, 1);
    w.fixed_symbol('z');
    w.fixed_symbol(256);
    std::vector<std::uint8_t> bytes = w.bytes();
    const std::size_t stream_end = bytes.size();
    for (int i = 0; i < 100; ++i)
        bytes.push_back(std::uint8_t(i));
    stream::memory_input in(bytes);
    recording_output out;
    algorithm::deflate::decompressor d;
    d.start(in);
    while (d.produce(out, 1048576) != stream::unknown) {
    }
    EXPECT_EQ(in.position(), stream_end);
    EXPECT_EQ(in.get(), 0);
}

TEST(Deflate, ErrorsNameTheirCause) {
    struct error_case {
        const char* why;
        std::vector<std::uint8_t> stream;
        std::string error;
    };
    std::vector<error_case> cases;
    {
        bit_writer w;
        w.block(true, 3);
        w.bits(0, 32);
        cases.push_back({"block type 3", w.bytes(), decompressor + "bad block type"});
    }
    {
        bit_writer w;
        w.block(true, 0);
        w.align();
        w.bits(5, 16);
        w.bits(5, 16);
        cases.push_back({"LEN not the complement of NLEN", w.bytes(), decompressor + "compressed data size mismatch"});
    }
    {
        bit_writer w;
        w.block(true, 2);
        w.bits(30, 5);  // 287 literal/length codes
        w.bits(0, 5);
        w.bits(0, 4);
        w.bits(0, 32);
        cases.push_back({"287 literal/length codes", w.bytes(), decompressor + "bad codeword lengths"});
    }
    {
        bit_writer w;
        w.block(true, 1);
        w.fixed_symbol(286);
        w.bits(0, 32);
        cases.push_back({"length code 286", w.bytes(), decompressor + "bad code"});
    }
    {
        bit_writer w;
        w.block(true, 1);
        w.fixed_symbol(257);
        w.code(30, 5);  // distance code 30
        w.bits(0, 32);
        cases.push_back({"distance code 30", w.bytes(), decompressor + "bad code"});
    }
    for (unsigned code = 16; code <= 18; ++code) {
        // Code-length codes: 0, 16, 17 and 18 get 2-bit codes 00, 01, 10, 11.
        bit_writer w;
        w.block(true, 2);
        w.bits(0, 5);
        w.bits(0, 5);
        w.bits(0, 4);  // 4 code-length code lengths: 16 17 18 0
        for (int i = 0; i < 4; ++i)
            w.bits(2, 3);
        // 258 lengths wanted; fill 255 with zeros, then overrun with `code`.
        for (int i = 0; i < 255; ++i)
            w.code(0, 2);
        w.code(code - 15, 2);
        w.bits(code == 18 ? 127 : 3, code == 16 ? 2 : code == 17 ? 3 : 7);
        w.bits(0, 32);
        const std::string which = code == 16 ? "(1)" : code == 17 ? "(2)" : "(3)";
        cases.push_back({"repeat past the declared lengths", w.bytes(), decompressor + "bad data " + which});
    }
    {
        bit_writer w;
        w.block(true, 2);
        w.bits(0, 5);
        w.bits(0, 5);
        w.bits(0, 4);
        for (int i = 0; i < 4; ++i)
            w.bits(1, 3);  // four 1-bit codes: over-subscribed
        cases.push_back({"over-subscribed code lengths", w.bytes(), "algorithm::zip::huft: short input"});
    }
    {
        bit_writer w;
        w.stored(std::vector<std::uint8_t>(100, 7), true);
        std::vector<std::uint8_t> cut = w.bytes();
        cut.resize(50);
        cases.push_back({"input ends inside a stored block", cut, decompressor + "unexpected end of compressed data"});
    }
    cases.push_back({"empty input", {}, decompressor + "unexpected end of compressed data"});
    cases.push_back({"non-final block, then nothing", [] {
                         bit_writer w;
                         w.stored({1, 2, 3}, false);
                         return w.bytes();
                     }(),
                     decompressor + "unexpected end of compressed data"});
    // In this table zero bits decode as the literal 'a', so padding past the
    // end would decode forever.
    cases.push_back({"input ends after the tables", one_distance_block(false, false, false),
                     decompressor + "unexpected end of compressed data"});
    for (const auto& c : cases)
        EXPECT_EQ(error_of(c.stream), c.error) << c.why;
}

// ---- Deflate64 ------------------------------------------------------------------
//
// One fixed block with what only Deflate64 has: length code 285 with 16
// extra bits (its largest length and its smallest), distance codes 30 and
// 31, after 70000 bytes of history; literals between the matches keep the
// first ones in the decoder's fast loop, the last ones come in its careful
// loop near the input's end. The expected bytes are copied one by one.
struct deflate64_stream {
    std::vector<std::uint8_t> compressed;
    std::vector<std::uint8_t> expected;
};

deflate64_stream make_deflate64_stream() {
    std::vector<std::uint8_t> data(70000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 13 + i / 511);
    bit_writer w;
    w.stored({data.begin(), data.begin() + 40000}, false);
    w.stored({data.begin() + 40000, data.end()}, false);
    std::vector<std::uint8_t> expected = data;
    auto copy = [&](unsigned length, unsigned distance) {
        for (unsigned i = 0; i < length; ++i)
            expected.push_back(expected[expected.size() - distance]);
    };
    auto literals = [&](unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            w.fixed_symbol('a' + i % 26);
            expected.push_back(std::uint8_t('a' + i % 26));
        }
    };
    w.block(true, 1);
    for (int round = 0; round < 2; ++round) {
        literals(round == 0 ? 80 : 1);
        w.fixed_symbol(285);  // length 3 + 65535: the longest
        w.bits(65535, 16);
        w.code(31, 5);        // distances 49153..65536
        w.bits(16383, 14);    // 65536: the farthest
        copy(65538, 65536);
        literals(round == 0 ? 80 : 1);
        w.fixed_symbol(285);  // length 3: 285 with no extra value
        w.bits(0, 16);
        w.code(30, 5);        // distances 32769..49152
        w.bits(5, 14);
        copy(3, 32774);
        literals(round == 0 ? 80 : 1);
        w.fixed_symbol(284);  // lengths 227..257, as in Deflate
        w.bits(30, 5);
        w.code(31, 5);
        w.bits(100, 14);
        copy(257, 49253);
    }
    w.fixed_symbol(256);
    return {w.bytes(), expected};
}

TEST(Deflate64, LongLengthsAndFarDistancesDecode) {
    const deflate64_stream s = make_deflate64_stream();
    const result r = inflate<algorithm::deflate::decompressor64>(s.compressed);
    EXPECT_TRUE(r.bytes == s.expected);
    EXPECT_EQ(r.writes.front(), 65536u) << "whole windows of 64 KiB";
}

TEST(Deflate64, DeflateRefusesItsCodes) {
    // Method 8 has no distance codes 30 and 31.
    const deflate64_stream s = make_deflate64_stream();
    try {
        inflate(s.compressed);
        FAIL() << "no error";
    } catch (const algorithm::exception& e) {
        EXPECT_EQ(e.where() + ": " + e.what(), decompressor + "bad code");
    }
}

TEST(Deflate64, EndingInsideTheLongLengthIsTruncation) {
    bit_writer w;
    w.block(true, 1);
    w.fixed_symbol('x');
    w.fixed_symbol(285);
    w.bits(3, 4);  // 4 of its 16 extra bits
    try {
        inflate<algorithm::deflate::decompressor64>(w.bytes());
        FAIL() << "no error";
    } catch (const algorithm::exception& e) {
        EXPECT_EQ(e.where() + ": " + e.what(), decompressor + "unexpected end of compressed data");
    }
}

}  // namespace
