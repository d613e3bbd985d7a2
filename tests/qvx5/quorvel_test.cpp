// Method 15 (Quorvel): streams written piece by piece pin what each part of
// the format means (run-length output, zero-run digits, the block size
// field, the empty stream, randomised blocks); our encoder's streams come
// back byte for byte at every block size, the same bytes at every thread
// count; damaged streams stop with the decoder's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/stream/crc32.h"
#include "foundation/stream/memory_input.h"
#include "foundation/stream/transforms.h"
#include "foundation/stream/vector_output.h"
#include "foundation/un/exception.h"
#include "qvx5/algorithm/quorvel/decompressor.h"
#include "qvx5/algorithm/quorvel/encoder.h"
#include "qvx5/algorithm/quorvel/model.h"
#include "qvx5/algorithm/quorvel/write/block_sort.h"
#include "qvx5/algorithm/quorvel/write/stream_writer.h"
#include "tests/qvx5/quorvel_decode.h"
#include "tests/support/mixed_data.h"

namespace {

namespace quorvel = algorithm::quorvel;
using bytes = std::vector<std::uint8_t>;

const std::string where = "algorithm::quorvel::decompressor exception: ";

bytes of(const std::string& text) { return {text.begin(), text.end()}; }

// Letters 0 to alphabet - 1 by a rule (xorshift from `seed`, not 0).
bytes noise(std::size_t size, std::uint32_t alphabet, std::uint32_t seed) {
    bytes b(size);
    std::uint32_t x = seed;
    for (auto& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = std::uint8_t(x % alphabet);
    }
    return b;
}

bytes decode(const bytes& compressed, quorvel::decompressor& decoder) {
    return qvx5_test::quorvel_decode(compressed, decoder);
}

bytes decode(const bytes& compressed) {
    quorvel::decompressor decoder;
    return decode(compressed, decoder);
}

// The message a stream stops with, or "accepted".
std::string failure(const bytes& compressed) {
    try {
        decode(compressed);
        return "accepted";
    } catch (const algorithm::exception& e) {
        return e.message();
    }
}

bytes compress(const bytes& data, unsigned exponent = quorvel::default_block_exponent, bool randomise = false,
               unsigned threads = 0) {
    stream::memory_input in(stream::block(data.data(), data.size()));
    bytes out;
    stream::vector_output target(out, 0);
    quorvel::compress(in, target, exponent, randomise, threads);
    return out;
}

// A stream written piece by piece.
struct hand_stream {
    bytes data;
    stream::vector_output out{data, 0};
    quorvel::stream_writer writer{out};

    // A whole stream of one block given as the bytes the run-length output
    // reads, ending with the CRC-32 of `expected`.
    static bytes of_block(bytes block, unsigned exponent, const bytes& expected, bool randomised = false) {
        hand_stream s;
        s.writer.header(exponent);
        s.writer.block(block.data(), std::uint32_t(block.size()), exponent, randomised);
        s.writer.end(stream::crc32::of(expected.data(), expected.size()));
        return s.data;
    }

    // A zero run of `length` as its digits in bijective base 2, least
    // significant first: the digit 1 is selector 0, the digit 2 selector 1.
    void run(std::uint32_t length) {
        while (length != 0) {
            const unsigned digit = length % 2 == 1 ? 1 : 2;
            writer.selector(digit - 1);
            length = (length - digit) / 2;
        }
    }
};

using test_support::mixed_data;

TEST(Quorvel, RunLengthOutputRepeatsTheByteBeforeTheCount) {
    struct rle_case {
        const char* why;
        bytes block;
        bytes output;
    } cases[] = {
        {"four 41 and a count 5 are nine 41", {0x41, 0x41, 0x41, 0x41, 0x05, 0x42}, [] {
             bytes b(9, 0x41);
             b.push_back(0x42);
             return b;
         }()},
        {"a count 0 adds nothing", {0x41, 0x41, 0x41, 0x41, 0x00}, bytes(4, 0x41)},
        {"three equal bytes have no count", {0x41, 0x41, 0x41, 0x42}, {0x41, 0x41, 0x41, 0x42}},
        {"counting starts as if a 0 byte came first", {0, 0, 0, 0, 3, 7}, {0, 0, 0, 0, 0, 0, 0, 7}},
        {"after a count, equal bytes count from one", {9, 9, 9, 9, 0, 9, 9, 9}, bytes(7, 9)},
    };
    for (const rle_case& c : cases)
        EXPECT_EQ(decode(hand_stream::of_block(c.block, 9, c.output)), c.output) << c.why;

    // A block that ends in four equal bytes would need a count past its end.
    EXPECT_EQ(failure(hand_stream::of_block({7, 1, 1, 1, 1}, 9, {})), where + "block overrun.");
}

// With a second processor the worker undoes a block's runs ahead, into
// room twice the block's array, and the writer goes on where that filled
// up: a block of nothing but long runs comes out whole, and a count
// missing at its end is still found after that point.
TEST(Quorvel, RunsPastTheRoomAheadComeOutWhole) {
    bytes block;
    bytes output;
    for (unsigned unit = 0; unit < 1600; ++unit) {
        const std::uint8_t c = std::uint8_t(unit % 7 + 1);
        block.insert(block.end(), {c, c, c, c, 255});
        output.insert(output.end(), 259, c);
    }
    ASSERT_GT(output.size(), 2u * 65536) << "longer than the room ahead of a block array's first 64 KiB";
    EXPECT_TRUE(decode(hand_stream::of_block(block, 13, output)) == output);

    block.insert(block.end(), {9, 9, 9, 9});
    EXPECT_EQ(failure(hand_stream::of_block(block, 13, {})), where + "block overrun.");
}

// A block of one byte 01 (move-to-front value 1) and a zero run of r more:
// r + 1 bytes 01, which run-length output writes as they are (each count
// byte is itself a 01, one more copy) unless r + 1 leaves a count short.
TEST(Quorvel, ZeroRunsAreBijectiveBaseTwo) {
    struct run_case {
        const char* why;
        std::vector<unsigned> selectors;
        std::size_t length;
    } cases[] = {
        {"258 then 257 is 2 + 2 = 4", {1, 0}, 4},
        {"257 alone is 1", {0}, 1},
        {"258 alone is 2", {1}, 2},
        {"257, 258 is 1 + 4", {0, 1}, 5},
        {"258, 258 is 2 + 4", {1, 1}, 6},
        {"257, 257, 257 is 1 + 2 + 4", {0, 0, 0}, 7},
    };
    for (const run_case& c : cases) {
        const bytes expected(c.length + 1, 0x01);
        hand_stream s;
        s.writer.header(9);
        s.writer.begin_block(false, 0, 9);
        s.writer.selector(2);
        for (unsigned selector : c.selectors)
            s.writer.selector(selector);
        s.writer.end_block();
        s.writer.end(stream::crc32::of(expected.data(), expected.size()));
        EXPECT_EQ(decode(s.data), expected) << c.why;
    }
}

TEST(Quorvel, TheSizeFieldBoundsTheBlock) {
    struct size_case {
        const char* why;
        unsigned field;
        std::uint32_t block;
        bool fits;
    } cases[] = {
        {"field 0: blocks of 512 bytes", 0, 512, true},
        {"field 0: not 513", 0, 513, false},
        {"field 15: blocks of 16777216 bytes", 15, 1u << 24, true},
        {"field 15: not one more", 15, (1u << 24) + 1, false},
        {"field 14: not 2^24", 14, 1u << 24, false},
    };
    for (const size_case& c : cases) {
        // One byte 01 and a run of the rest: c.block bytes 01, none of the
        // lengths here leaves a run-length count short.
        const bytes expected(c.block, 0x01);
        hand_stream s;
        s.writer.header(c.field + 9);
        s.writer.begin_block(false, 0, c.field + 9);
        s.writer.selector(2);
        s.run(c.block - 1);
        s.writer.end_block();
        s.writer.end(stream::crc32::of(expected.data(), expected.size()));
        if (c.fits)
            EXPECT_TRUE(decode(s.data) == expected) << c.why;
        else
            EXPECT_EQ(failure(s.data), where + "block overrun.") << c.why;
    }
}

TEST(Quorvel, AnEmptyStreamEndsWithTheCrcOfNothing) {
    hand_stream s;
    s.writer.header(20);
    s.writer.end(0);
    quorvel::decompressor decoder;
    stream::memory_input in(stream::block(s.data.data(), s.data.size()));
    bytes out;
    stream::vector_output target(out, 0);
    decoder.start(in);
    EXPECT_EQ(decoder.produce(target, 1), 0u);
    EXPECT_EQ(decoder.produce(target, 1), stream::unknown);
    EXPECT_TRUE(out.empty());

    hand_stream wrong;
    wrong.writer.header(20);
    wrong.writer.end(1);
    EXPECT_EQ(failure(wrong.data), where + "CRC checksum mismatch; output data is invalid.");
}

TEST(Quorvel, RandomisedBlocksDecodeToTheSameBytes) {
    // The table is part of the format: its rule must never change.
    const auto& step = quorvel::randomisation.step;
    EXPECT_EQ((std::vector<std::uint32_t>{step[0], step[1], step[2], step[3], step[255]}),
              (std::vector<std::uint32_t>{270, 407, 356, 391, 573}));
    EXPECT_EQ(std::accumulate(step.begin(), step.end(), std::uint64_t(0)), 91659u);

    const bytes text = mixed_data(20000, 7);
    for (unsigned exponent : {9u, 12u, 15u, 20u}) {
        const bytes plain = compress(text, exponent, false);
        const bytes randomised = compress(text, exponent, true);
        EXPECT_NE(plain, randomised);
        EXPECT_TRUE(decode(randomised) == text) << "blocks of 2^" << exponent;
    }
}

TEST(Quorvel, EncoderRoundTrips) {
    struct trip_case {
        const char* why;
        bytes data;
    } cases[] = {
        {"nothing", {}},
        {"one byte", {0x5A}},
        {"one zero byte", {0}},
        {"the fuzzer's \":\\n\\n\"", of(":\n\n")},
        {"four equal bytes (a count 0)", of("AAAA")},
        {"a run of 259 (four and a full count)", bytes(259, 'x')},
        {"a run of 260", bytes(260, 'x')},
        {"a long run", bytes(100000, 0)},
        {"a periodic block", [] {
             bytes b;
             for (int i = 0; i < 5000; ++i)
                 b.push_back(std::uint8_t("abc"[i % 3]));
             return b;
         }()},
        // Rows in many short cycles, in a block walked in pieces: the walk
        // from the first row goes round its own cycle again and again.
        {"whole periods, a block of 8000", [] {
             bytes b;
             for (int i = 0; i < 8000; ++i)
                 b.push_back(std::uint8_t("abcd"[i % 4]));
             return b;
         }()},
        {"mixed kinds", mixed_data(300000, 1)},
        {"every byte value", [] {
             bytes b(256 * 40);
             for (std::size_t i = 0; i < b.size(); ++i)
                 b[i] = std::uint8_t(i * 7 + i / 256);
             return b;
         }()},
    };
    for (const trip_case& c : cases)
        EXPECT_TRUE(decode(compress(c.data)) == c.data) << c.why;

    // Runs of every length up to two counts' worth, each ended by another byte.
    bytes runs;
    for (std::size_t n = 1; n < 2 * 259 + 10; ++n) {
        runs.insert(runs.end(), n, std::uint8_t('a' + n % 3));
        runs.push_back('#');
    }
    EXPECT_TRUE(decode(compress(runs, 9)) == runs);
}

// The block sort against its definition: every rotation of the block in
// order, equal rotations with the later start first, the last column read
// off and the row of the unrotated block returned. Every block of up to 12
// letters of two kinds, then blocks the sort takes apart differently:
// noise, one byte throughout, whole repeats of a shorter block, nearly
// whole repeats.
TEST(Quorvel, TheBlockSortOrdersEveryRotation) {
    auto by_definition = [](const bytes& b, bytes& last) {
        const std::size_t n = b.size();
        std::vector<std::size_t> rows(n);
        std::iota(rows.begin(), rows.end(), std::size_t(0));
        std::sort(rows.begin(), rows.end(), [&](std::size_t x, std::size_t y) {
            for (std::size_t i = 0; i < n; ++i)
                if (b[(x + i) % n] != b[(y + i) % n])
                    return b[(x + i) % n] < b[(y + i) % n];
            return x > y;
        });
        last.resize(n);
        std::uint32_t primary = 0;
        for (std::size_t r = 0; r < n; ++r) {
            last[r] = b[(rows[r] + n - 1) % n];
            if (rows[r] == 0)
                primary = std::uint32_t(r);
        }
        return primary;
    };
    auto check = [&](const bytes& b, const std::string& why) {
        bytes expected, got(b.size());
        const std::uint32_t primary = by_definition(b, expected);
        EXPECT_EQ(algorithm::bwt::sort_rotations(b.data(), std::uint32_t(b.size()), got.data()), primary) << why;
        EXPECT_TRUE(got == expected) << why;
    };

    for (std::size_t n = 1; n <= 12; ++n)
        for (std::uint32_t bits = 0; bits < (1u << n); ++bits) {
            bytes b(n);
            for (std::size_t i = 0; i < n; ++i)
                b[i] = std::uint8_t('a' + ((bits >> i) & 1));
            check(b, "two letters, " + std::to_string(bits) + " of length " + std::to_string(n));
        }

    for (std::uint32_t alphabet : {3u, 4u, 256u})
        for (std::size_t n : {13u, 100u, 1000u, 3000u})
            check(noise(n, alphabet, std::uint32_t(n + alphabet)),
                  "noise of " + std::to_string(alphabet) + " letters, " + std::to_string(n));
    for (std::size_t n : {1u, 2u, 7u, 512u})
        check(bytes(n, 'z'), "one byte " + std::to_string(n) + " times");
    for (std::size_t unit : {2u, 3u, 10u, 64u})
        for (std::size_t times : {2u, 5u, 16u}) {
            bytes u = noise(unit, 4, std::uint32_t(unit * times));
            u[0] = 9;  // a unit that is not itself repeated
            bytes b;
            for (std::size_t t = 0; t < times; ++t)
                b.insert(b.end(), u.begin(), u.end());
            const std::string why = std::to_string(times) + " repeats of " + std::to_string(unit) + " bytes";
            check(b, why);
            b.back() ^= 1;
            check(b, why + ", the last byte changed");
            std::rotate(b.begin(), b.begin() + std::ptrdiff_t(b.size() / 3), b.end());
            check(b, why + ", changed and turned");
        }
}

// The streams our encoder writes are pinned: the same input and block size
// give the same bytes whatever the block sort does inside. Each row's size
// and CRC-32 were recorded from the encoder before its sort was rewritten
// (a suffix sort of the block written twice); the rows reach every path of
// the sort: plain blocks, blocks that are a shorter block repeated (all one
// byte, short and long periods, exactly or not filling the block), small
// alphabets that recurse deeply, tiny blocks.
TEST(Quorvel, StreamsStayTheSameByteForByte) {
    auto repeated = [](const bytes& unit, std::size_t size) {
        bytes b(size);
        for (std::size_t i = 0; i < size; ++i)
            b[i] = unit[i % unit.size()];
        return b;
    };
    bytes counting(1024);  // no four equal bytes in a row, so the run-length step keeps it as it is
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = std::uint8_t(i * 7 + i / 256);
    struct pinned_case {
        const char* why;
        bytes data;
        unsigned exponent;
        std::size_t size;
        std::uint32_t crc;
    } cases[] = {
        {"mixed kinds, two blocks of the default size", mixed_data(1u << 21, 31), 20, 86867, 0xfbcee6a6},
        {"mixed kinds, blocks of 2^12", mixed_data(200000, 32), 12, 18268, 0x9856ca1e},
        {"noise, every byte value", noise(300000, 256, 5), 16, 303456, 0x53abc54e},
        {"noise of two letters: names repeat, deep recursion", noise(200000, 2, 6), 13, 30894, 0x6145d177},
        {"one byte repeated (runs of five-byte units)", bytes(1u << 20, 'z'), 20, 24, 0xa66f175f},
        {"period 3, not filling the block", repeated(of("abc"), 100000), 15, 70, 0x550a847a},
        {"a period of 1024 filling each block 16 times", repeated(counting, 1u << 17), 14, 3097, 0x87c4febd},
        {"a period of 1000 across blocks", repeated(noise(1000, 256, 7), 50000), 12, 18239, 0x440daf44},
        {"two bytes", of("ba"), 9, 14, 0x7047e03a},
        {"one byte", of("q"), 9, 13, 0x8e3a7e25},
        {"the fuzzer's \":\\n\\n\"", of(":\n\n"), 9, 14, 0xf777f1e0},
    };
    for (const pinned_case& c : cases) {
        const bytes stream = compress(c.data, c.exponent);
        const std::uint32_t crc = stream::crc32::of(stream.data(), stream.size());
        EXPECT_TRUE(stream.size() == c.size && crc == c.crc)
            << c.why << ": " << stream.size() << " bytes, CRC-32 0x" << std::hex << crc;
        EXPECT_TRUE(decode(stream) == c.data) << c.why;
    }
}

// Blocks are sorted on worker threads but written in order: the stream is
// the same byte for byte whatever the number of threads, including more
// threads than blocks and block counts that leave the ring of slots part
// full at the end.
TEST(Quorvel, EveryThreadCountWritesTheSameStream) {
    struct thread_case {
        const char* why;
        bytes data;
        unsigned exponent;
        bool randomise;
    } cases[] = {
        {"nothing", {}, 9, false},
        {"less than one block", mixed_data(300, 2), 9, false},
        {"exactly one block", bytes(512, 'q'), 9, false},
        {"two blocks for four threads", mixed_data(1500, 4), 10, false},
        {"many blocks of 2^9", mixed_data(40000, 6), 9, false},
        {"many blocks of 2^15, randomised", mixed_data(500000, 8), 15, true},
        {"seven blocks of 2^17", mixed_data(7 << 17, 10), 17, false},
    };
    for (const thread_case& c : cases) {
        const bytes one = compress(c.data, c.exponent, c.randomise, 1);
        EXPECT_TRUE(decode(one) == c.data) << c.why;
        for (unsigned threads : {2u, 3u, 4u})
            EXPECT_TRUE(compress(c.data, c.exponent, c.randomise, threads) == one)
                << c.why << ", " << threads << " threads";
    }
}

// A source or target that fails stops the stream with its own error at
// every thread count, with blocks still being sorted on the workers.
TEST(Quorvel, FailuresReachTheCallerFromEveryThreadCount) {
    // A source that breaks after `good` bytes, as a file on a failing disk does.
    class breaking_input : public stream::input {
    public:
        breaking_input(const bytes& data, std::size_t good) : data_(data), good_(good) {}

    protected:
        std::uint32_t raw_read(void* buffer, std::uint32_t count) override {
            if (at_ == good_)
                throw stream::exception("read error", "breaking_input");
            const auto n = std::uint32_t(std::min<std::size_t>(count, good_ - at_));
            std::copy_n(data_.begin() + std::ptrdiff_t(at_), n, static_cast<std::uint8_t*>(buffer));
            at_ += n;
            return n;
        }
        int raw_get() override {
            std::uint8_t byte;
            return raw_read(&byte, 1) == 1 ? byte : stream::end_of_data;
        }
        std::uint64_t raw_position() override { return at_; }

    private:
        const bytes& data_;
        const std::size_t good_;
        std::size_t at_ = 0;
    };
    // A target with room for `room` bytes.
    class full_output : public stream::output {
    public:
        explicit full_output(std::uint64_t room) : room_(room) {}
        using output::put;
        using output::write;
        void write(const void*, std::uint32_t count) override {
            if (written_ + count > room_)
                throw stream::exception("disk full", "full_output");
            written_ += count;
        }
        void put(std::uint8_t byte) override { write(&byte, 1); }
        std::uint64_t position() override { return written_; }

    private:
        const std::uint64_t room_;
        std::uint64_t written_ = 0;
    };

    const bytes data = mixed_data(600000, 12);  // 2^14-byte blocks: dozens of them
    for (unsigned threads : {1u, 2u, 4u}) {
        for (std::size_t good : {std::size_t(0), std::size_t(100000), data.size() - 1}) {
            breaking_input source(data, good);
            bytes out;
            stream::vector_output target(out, 0);
            try {
                quorvel::compress(source, target, 14, false, threads);
                ADD_FAILURE() << "a broken source accepted after " << good << " bytes, " << threads << " threads";
            } catch (const stream::exception& e) {
                EXPECT_EQ(e.message(), "breaking_input exception: read error.") << threads << " threads";
            }
        }
        stream::memory_input source(stream::block(data.data(), data.size()));
        full_output target(4096);
        try {
            quorvel::compress(source, target, 14, false, threads);
            ADD_FAILURE() << "a full target accepted, " << threads << " threads";
        } catch (const stream::exception& e) {
            EXPECT_EQ(e.message(), "full_output exception: disk full.") << threads << " threads";
        }
    }
}

TEST(Quorvel, EveryBlockSizeKeepsToItsHeader) {
    bytes data = mixed_data(70000, 3);
    const bytes tail = of(":\n\n");
    data.insert(data.end(), tail.begin(), tail.end());
    quorvel::decompressor decoder;  // one for all: restarted per stream, its arrays kept
    for (unsigned exponent = 9; exponent <= 24; ++exponent) {
        EXPECT_TRUE(decode(compress(data, exponent), decoder) == data) << "blocks of 2^" << exponent;
        EXPECT_TRUE(decode(compress(tail, exponent), decoder) == tail) << "blocks of 2^" << exponent;
    }
    for (unsigned exponent : {0u, 8u, 25u}) {
        try {
            compress(data, exponent);
            ADD_FAILURE() << "accepted blocks of 2^" << exponent;
        } catch (const algorithm::exception& e) {
            EXPECT_EQ(e.message(), "algorithm::quorvel::compress exception: invalid block size.");
        }
    }
}

TEST(Quorvel, TwentyMegabytesOfMixedData) {
    const bytes data = mixed_data(20u << 20, 11);
    const bytes compressed = compress(data);
    EXPECT_LT(compressed.size(), data.size() / 2);
    EXPECT_TRUE(decode(compressed) == data);
}

// With a second processor the decoder runs a block ahead of its output
// (one block sorted back while the next is decoded); a damaged block must
// still stop the stream only after every block before it came out whole,
// as it does one block at a time.
TEST(Quorvel, BlocksBeforeADamagedOneAreWrittenFirst) {
    hand_stream s;
    s.writer.header(9);
    bytes expected;
    for (const char* text : {"the first block, whole", "the second block", "and a third one"}) {
        bytes block = of(text);
        expected.insert(expected.end(), block.begin(), block.end());
        s.writer.block(block.data(), std::uint32_t(block.size()), 9, false);
    }
    // Ten bytes whose primary index lies at the block's end.
    s.writer.begin_block(false, 10, 9);
    s.writer.selector(2);
    s.run(9);
    s.writer.end_block();
    s.writer.end(0);

    quorvel::decompressor decoder;
    stream::memory_input in(stream::block(s.data.data(), s.data.size()));
    bytes out;
    stream::vector_output target(out, 0);
    stream::decompress_transform transform(decoder, 65536, 65536);
    std::string got = "accepted";
    try {
        transform.process_full(in, target);
    } catch (const algorithm::exception& e) {
        got = e.message();
    }
    EXPECT_EQ(got, where + "block overrun.");
    EXPECT_TRUE(out == expected) << std::string(out.begin(), out.end());
}

TEST(Quorvel, DamagedStreamsStop) {
    auto header_only = [](std::uint32_t first, std::uint32_t second) {
        hand_stream s;
        s.writer.header(first, second, 0);
        s.writer.end(0);
        return s.data;
    };
    auto primary = [](std::uint32_t index) {
        hand_stream s;
        s.writer.header(9);
        s.writer.begin_block(false, index, 9);
        s.writer.selector(2);
        s.run(9);
        s.writer.end_block();
        const bytes expected(10, 1);
        s.writer.end(stream::crc32::of(expected.data(), expected.size()));
        return s.data;
    };
    const bytes good = compress(mixed_data(5000, 5), 10);
    struct damage_case {
        const char* why;
        bytes stream;
        std::string what;
    } cases[] = {
        {"first number not Q", header_only(0x52, 0x76), "not a compressed stream"},
        {"second number not v", header_only(0x51, 0x56), "not a compressed stream"},
        {"nothing at all", {}, "not a compressed stream"},
        {"cut in half", bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)),
         "unexpected end of compressed data"},
        {"without its last 8 bytes", bytes(good.begin(), good.end() - 8), ""},
        {"primary index at the block's end", primary(10), "block overrun"},
        {"primary index inside", primary(9), "accepted"},
    };
    for (const damage_case& c : cases) {
        const std::string got = failure(c.stream);
        if (c.what == "accepted")
            EXPECT_EQ(got, "accepted") << c.why;
        else if (c.what.empty())
            EXPECT_NE(got, "accepted") << c.why;
        else
            EXPECT_EQ(got, where + c.what + ".") << c.why;
    }

    // One wrong bit anywhere but in the last window (where any value within
    // the final interval decodes the same) stops the decoding.
    const bytes small = compress(mixed_data(400, 9), 9);
    for (std::size_t bit = 0; bit < (small.size() - 4) * 8; ++bit) {
        bytes damaged = small;
        damaged[bit / 8] ^= std::uint8_t(0x80 >> bit % 8);
        EXPECT_NE(failure(damaged), "accepted") << "bit " << bit;
    }
}

}  // namespace
