// Streams: the push-back buffer, the filters, the buffers, the transforms and
// the CRC. Portable, so run on both builds.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "foundation/stream/binary_input.h"
#include "foundation/stream/binary_output.h"
#include "foundation/stream/buffered_input.h"
#include "foundation/stream/crc16.h"
#include "foundation/stream/crc32.h"
#include "foundation/stream/input_filters.h"
#include "foundation/stream/memory_input.h"
#include "foundation/stream/output_filters.h"
#include "foundation/stream/transforms.h"
#include "foundation/stream/vector_output.h"
#include "foundation/un/exception.h"
#include "tests/support/recording_output.h"

namespace stream {
namespace {

using bytes = std::vector<std::uint8_t>;

// The i / 251 term shifts the pattern by one every 251 bytes, so blocks taken at different offsets
// rarely match. For example, i = 256 gives (1792 + 1) mod 256 = 1.
bytes sequence(std::size_t n) {
    bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(i * 7 + i / 251);
    return b;
}

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

// An input that supplies only what an implementation must (raw_get and
// raw_position), so everything else runs on the base behaviour. It counts
// its raw_get calls.
class byte_input : public input {
public:
    explicit byte_input(bytes data) : data_(std::move(data)) {}
    std::uint64_t size() override { return data_.size(); }
    // Counts every call, including those made past the end.
    std::size_t gets = 0;

protected:
    int raw_get() override {
        ++gets;
        // Past the data every call returns end_of_data, so an exhausted input can be asked again.
        return at_ < data_.size() ? data_[at_++] : end_of_data;
    }
    std::uint64_t raw_position() override { return at_; }

private:
    bytes data_;
    std::size_t at_ = 0;
};

using test_support::recording_output;

// An output with only put and position: the base behaviour of the rest.
class put_output : public output {
public:
    using output::put;
    // Only single-byte put and position are provided, so write, runs of put, resize and copy_from
    // all come from output's defaults.
    void put(std::uint8_t byte) override { data.push_back(byte); }
    std::uint64_t position() override { return data.size(); }
    bytes data;
};

// Fails the test when f returns normally. Otherwise both the message and the where() tag must
// match exactly.
template <class F>
void expect_error(F f, const std::string& what, const std::string& where) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << what;
    } catch (const exception& e) {
        EXPECT_EQ(std::string(e.what()), what);
        EXPECT_EQ(e.where(), where);
    }
}

bytes read_all(input& in) {
    bytes out;
    for (int c; (c = in.get()) != end_of_data;)
        out.push_back(std::uint8_t(c));
    return out;
}

// --- stream::input and its push-back buffer ---

TEST(Input, ExhaustedGetKeepsReturningEnd) {
    byte_input in(text("ab"));
    EXPECT_EQ(in.get(), 'a');
    EXPECT_EQ(in.get(), 'b');
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(in.get(), end_of_data);
}

// Positions can fall below zero as unsigned values. Pushing three bytes in front of a fresh input
// gives uint64(-3).
TEST(Input, PushBackOrder) {
    // Each case: bytes consumed first, then steps ("<xy" gives xy back, ">2"
    // takes 2 bytes); what the following reads deliver, and the position.
    struct push_case {
        const char* name;
        std::size_t consumed;
        std::vector<std::string> steps;
        std::string next;
        std::uint64_t position;
    };
    // In "unread into consumed buffer room", 3 reads give position 3 and "<abc" gives 0. ">2"
    // takes a and b (position 2), then x and y are ungot one at a time, so y comes first: "yxcd"
    // at position 0.
    const push_case cases[] = {
        {"fresh input, three bytes then two new", 0, {"<xyz"}, "xyzab", std::uint64_t(-3)},
        {"unget of what was read", 2, {"<b"}, "bcde", 1},
        {"later unread comes first", 0, {"<c", "<ab"}, "abcab", std::uint64_t(-3)},
        {"unread into consumed buffer room", 3, {"<abc", ">2", "<x", "<y"}, "yxcd", 0},
        {"unread in front of pending bytes", 4, {"<cd", "<b"}, "bcdefg", 1},
        {"reads empty the buffer, then the source follows", 5, {"<de", ">3"}, "ghij", 6},
    };
    for (const push_case& c : cases) {
        byte_input in(text("abcdefghij"));
        for (std::size_t i = 0; i < c.consumed; ++i)
            in.get();
        for (const std::string& step : c.steps) {
            std::string arg = step.substr(1);
            if (step[0] == '>') {
                // A '>' step reads its count of bytes and drops them.
                std::string taken(std::stoul(arg), '\0');
                in.read(taken.data(), std::uint32_t(taken.size()));
            } else if (arg.size() == 1) {
                in.unget(std::uint8_t(arg[0]));
            } else {
                in.unread(arg.data(), std::uint32_t(arg.size()));
            }
        }
        EXPECT_EQ(in.position(), c.position) << c.name;
        std::string got(c.next.size(), '\0');
        EXPECT_EQ(in.read(got.data(), std::uint32_t(got.size())), got.size()) << c.name;
        EXPECT_EQ(got, c.next) << c.name;
    }
}

TEST(Input, BulkOperationsDrainThePushBackFirst) {
    byte_input in(sequence(1000));
    bytes head(10);
    in.read(head.data(), 10);
    // Gives back bytes 5..9, so the position drops from 10 to 5.
    in.unread(head.data() + 5, 5);  // position 5 again
    EXPECT_EQ(in.position(), 5u);
    EXPECT_EQ(in.skip(7), 7u);  // 5 buffered, 2 raw
    EXPECT_EQ(in.position(), 12u);
    // Bytes 0..2 are given back at position 12, so the position becomes 9 although their contents
    // are those of bytes 0..2. The copy delivers them first, then 97 bytes from the source
    // starting at 12, which ends at position 109.
    in.unread(head.data(), 3);
    recording_output out;
    EXPECT_EQ(in.copy_to(out, 100), 100u);
    bytes expected(head.begin(), head.begin() + 3);
    bytes rest = sequence(1000);
    expected.insert(expected.end(), rest.begin() + 12, rest.begin() + 12 + 97);
    EXPECT_EQ(out.data, expected);
    // count "-1": everything that is left (size minus position).
    recording_output tail;
    // unknown as the count means everything left: 1000 - 109 = 891 bytes. The copy must also flush
    // its target at least once.
    EXPECT_EQ(in.copy_to(tail, unknown), 1000u - 109u);
    EXPECT_EQ(in.get(), end_of_data);
    EXPECT_GE(tail.flushes, 1);
}

TEST(Input, PeekOnAnInputWithoutAViewLendsItsPushBackBuffer) {
    const bytes data = sequence(10000);
    byte_input in(data);
    bytes got;
    // byte_input has no view of its own, so peek hands out bytes held in its push-back buffer.
    for (block b; !(b = in.peek(777)).empty();) {
        // Taking at most 500 bytes of each 777-byte peek leaves bytes in the buffer. The next peek
        // must hand those back first, in order.
        std::uint32_t take = std::uint32_t(std::min<std::size_t>(b.size(), 500));
        got.insert(got.end(), b.begin(), b.begin() + take);
        in.consume(take);
        EXPECT_EQ(in.position(), got.size());
        // A plain read between peeks must also drain the lent buffer before it takes from the
        // source.
        if (got.size() == 1500) {  // a plain read between peeks
            std::uint8_t one;
            ASSERT_EQ(in.read(&one, 1), 1u);
            got.push_back(one);
        }
    }
    EXPECT_EQ(got, data);
}

// --- filters ---

TEST(WindowInput, StopsAtItsLimit) {
    const bytes data = sequence(100);
    memory_input source(data);
    source.skip(90);
    // The window starts at the source's current position, so it covers bytes 90..93.
    window_input window(source, 4);
    EXPECT_EQ(window.size(), 4u);
    bytes buffer(10);
    EXPECT_EQ(window.read(buffer.data(), 10), 4u);
    EXPECT_EQ(window.get(), end_of_data);
    // The window must stop at byte 94 and never read past its end into the source.
    EXPECT_EQ(source.position(), 94u);  // nothing beyond the window was taken

    // Given-back bytes come off the count and can be read again.
    window.unget(buffer[3]);
    EXPECT_EQ(window.remaining(), 1u);
    EXPECT_EQ(window.get(), data[93]);
    EXPECT_EQ(window.skip(5), 0u);
}

TEST(WindowInput, ClipsSkipCopyAndPeek) {
    const bytes data = sequence(100);
    memory_input source(data);
    window_input window(source, 30);
    EXPECT_EQ(window.skip(10), 10u);
    // After the skip, 20 bytes remain in the window, so a peek of 1000 is clipped to 20.
    block view = window.peek(1000);
    EXPECT_EQ(view.size(), 20u);
    window.consume(5);
    recording_output out;
    // After consuming 5 bytes the window is at offset 15, so the copy yields bytes 15..29. The
    // source is left exactly at byte 30.
    EXPECT_EQ(window.copy_to(out, 1000), 15u);
    EXPECT_EQ(out.data, bytes(data.begin() + 15, data.begin() + 30));
    EXPECT_TRUE(window.peek().empty());
    EXPECT_EQ(source.get(), data[30]);
}

TEST(SafeInput, ShortOperationsRaise) {
    struct safe_case {
        const char* name;
        void (*operation)(input&);
    };
    // Each operation asks for more than the 4 bytes left. "get" first skips all 4, so its read
    // finds nothing.
    const safe_case cases[] = {
        {"read", [](input& in) { std::uint8_t b[10]; in.read(b, 10); }},
        {"get", [](input& in) { in.skip(4); in.get(); }},
        {"skip", [](input& in) { in.skip(5); }},
        {"bounded copy", [](input& in) { recording_output out; in.copy_to(out, 5); }},
    };
    const bytes data = sequence(100);
    for (const safe_case& c : cases) {
        memory_input source(data);
        source.skip(96);  // 4 bytes left
        safe_input safe(source);
        SCOPED_TRACE(c.name);
        expect_error([&] { c.operation(safe); }, "unexpected end of file", "stream::safe_input");
    }
    // Copying everything is never short; exact operations pass.
    memory_input source(data);
    safe_input safe(source);
    std::uint8_t b[10];
    EXPECT_EQ(safe.read(b, 10), 10u);
    recording_output out;
    // 100 - 10 = 90: a copy of unknown length takes whatever is left and does not raise.
    EXPECT_EQ(safe.copy_to(out, unknown), 90u);
    EXPECT_TRUE(safe.peek().empty());  // peek reports the end without raising
}

TEST(CountingInput, NotifiesEveryThresholdAndAtBothEnds) {
    const bytes data = sequence(100000);
    const std::uint64_t start = 5000;
    // Notices come at the start position, after each further 32768 bytes counted from that start,
    // not from zero, and at the end.
    const std::vector<std::uint64_t> expected = {5000, 5000 + 32768, 5000 + 65536, 5000 + 98304, 5000 + 100000};
    // The same notices whichever way the bytes are taken.
    struct way {
        const char* name;
        void (*drain)(input&);
    };
    const way ways[] = {
        {"4096-byte reads", [](input& in) { bytes b(4096); while (in.read(b.data(), 4096) > 0) {} }},
        {"peek and consume", [](input& in) { for (block b; !(b = in.peek(4096)).empty();) in.consume(std::uint32_t(std::min<std::size_t>(b.size(), 4096))); }},
        {"skips of 4096", [](input& in) { while (in.skip(4096) > 0) {} }},
    };
    for (const way& w : ways) {
        std::vector<std::uint64_t> notices;
        {
            memory_input source(data);
            // The notice threshold here is 32768 bytes, matching the spacing of the expected
            // notices.
            counting_input counted(source, [&](std::uint64_t p) { notices.push_back(p); }, start, 32768);
            w.drain(counted);
            EXPECT_EQ(counted.position(), start + 100000) << w.name;
        }
        // The inner block ends counted's life before the comparison, so the end notice has arrived
        // by then.
        EXPECT_EQ(notices, expected) << w.name;
    }
}

TEST(CountingInput, FinalNoticeErrorIsSwallowed) {
    const bytes data = sequence(10);
    memory_input source(data);
    int calls = 0;
    {
        counting_input counted(source, [&](std::uint64_t) {
            // With 10 bytes and a 32768 threshold there are two notices: the start and the end.
            // The second one throws, and nothing may escape read_all or the end of the block.
            if (++calls == 2)
                throw exception("cancelled", "test");
        }, 0, 32768);
        read_all(counted);
    }
    EXPECT_EQ(calls, 2);
}

// --- buffered input ---

TEST(BufferedInput, MixedOperationsMatchTheSource) {
    // A seeded random mix of every way of reading, checked against the
    // plain bytes and positions; small buffer so that refills happen often.
    const bytes data = sequence(200000);
    // A fixed seed keeps the mix the same on every run.
    std::mt19937 random(7);
    memory_input source(data);
    // After the skip the buffered input must report position 3, not 0.
    source.skip(3);  // the buffer starts where its source is
    buffered_input in(source, 1000);
    std::size_t at = 3;
    while (at < data.size()) {
        ASSERT_EQ(in.position(), at);
        switch (random() % 6) {
        case 0: {
            ASSERT_EQ(in.get(), data[at]);
            ++at;
            break;
        }
        case 1:
        case 2: {  // small and large reads
            // The small reads stay below 400 bytes. The large ones run from 400 to 3399 bytes,
            // often more than the 1000-byte buffer.
            std::uint32_t want = random() % 2 ? random() % 400 : 400 + random() % 3000;
            bytes b(want);
            std::uint32_t n = in.read(b.data(), want);
            // A read comes up short only at the end of the data.
            ASSERT_EQ(n, std::min<std::size_t>(want, data.size() - at));
            ASSERT_TRUE(std::equal(b.begin(), b.begin() + n, data.begin() + at));
            at += n;
            break;
        }
        case 3: {
            // A skip near the end may be short, so the count actually skipped is what advances at.
            std::uint64_t n = in.skip(random() % 3000);
            at += n;
            break;
        }
        case 4: {
            block view = in.peek(random() % 1200);
            // Never empty here, because the loop runs only while bytes remain.
            ASSERT_FALSE(view.empty());
            ASSERT_TRUE(std::equal(view.begin(), view.end(), data.begin() + at));
            // The amount taken ranges from 0 to the whole view, both included.
            std::uint32_t take = std::uint32_t(random() % (view.size() + 1));
            in.consume(take);
            at += take;
            break;
        }
        case 5: {  // give a few bytes back
            // Give bytes back only after the first 10, so that at - n stays positive.
            if (at > 10) {
                std::uint32_t n = random() % 10;
                // The bytes given back are the same ones just read, so the data still lines up
                // with at.
                in.unread(data.data() + at - n, n);
                at -= n;
            }
            break;
        }
        }
    }
    EXPECT_EQ(in.get(), end_of_data);
}

TEST(BufferedInput, LargeReadsBypassTheBuffer) {
    // A source that records the size of each read it serves.
    class sized_reads : public memory_input {
    public:
        using memory_input::memory_input;
        std::vector<std::uint32_t> reads;

    protected:
        // Records each count the buffer asks its source for, before serving it.
        std::uint32_t raw_read(void* buffer, std::uint32_t count) override {
            reads.push_back(count);
            return memory_input::raw_read(buffer, count);
        }
    };
    const bytes data = sequence(300000);
    sized_reads source(data);
    buffered_input in(source, 65536);
    bytes b(200000);
    // The first read of 10 bytes fills the whole 65536-byte buffer.
    in.read(b.data(), 10);              // fills the buffer
    // The remaining 65526 buffered bytes come first. The other 40000 are at least half a buffer
    // (32768), so they are read straight from the source.
    in.read(b.data(), 65526 + 40000);   // the buffered rest, then at least half a buffer directly
    // 100 bytes is less than half a buffer, so the buffer is refilled with 65536 bytes. 10 +
    // 105526 + 100 = 105636 bytes have been consumed by now.
    in.read(b.data(), 100);             // less than half a buffer: refill once
    EXPECT_EQ(source.reads, (std::vector<std::uint32_t>{65536, 40000, 65536}));
    recording_output out;
    EXPECT_EQ(in.copy_to(out, unknown), 300000u - 105636u);
    EXPECT_EQ(out.data, bytes(data.begin() + 105636, data.end()));
}

// --- binary input ---

TEST(BinaryInput, ReadsBothByteOrders) {
    const bytes data = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    struct order_case {
        byte_order order;
        std::uint16_t u16;
        std::uint32_t u32;
    };
    // Little-endian reads 01 02 as 0x0201 and bytes 3..6 as 0x06050403. Big-endian reads them as
    // written.
    for (order_case c : {order_case{byte_order::little, 0x0201, 0x06050403},
                         order_case{byte_order::big, 0x0102, 0x03040506}}) {
        memory_input source(data);
        safe_input safe(source);
        binary_input fields(safe, c.order);
        EXPECT_EQ(fields.read_u16(), c.u16);
        EXPECT_EQ(fields.read_u32(), c.u32);
        std::uint8_t run[2];
        EXPECT_EQ(fields.read(run, 2), 2u);
        // 2 + 4 + 2 = 8 bytes are taken. With one byte left, a u16 read fails in the safe_input
        // below.
        EXPECT_EQ(fields.position(), 8u);
        expect_error([&] { fields.read_u16(); }, "unexpected end of file", "stream::safe_input");
    }
}

TEST(BinaryOutput, WritesBothByteOrdersAsBinaryInputReadsThem) {
    for (byte_order order : {byte_order::little, byte_order::big}) {
        bytes array;
        vector_output target(array, 0);
        binary_output fields(target, order);
        fields.write_u8(0xA5);
        fields.write_u16(0x0102);
        fields.write_u32(0x03040506);
        fields.write("xy", 2);
        fields.write_zeros(3);
        // The writes add up to 1 + 2 + 4 + 2 + 3 = 12 bytes.
        ASSERT_EQ(array.size(), 12u);
        // array[1] is the first byte of the u16: 0x01 in big-endian order, 0x02 in little-endian.
        EXPECT_EQ(array[1], order == byte_order::big ? 0x01 : 0x02);
        memory_input source(array);
        binary_input back(source, order);
        EXPECT_EQ(back.read_u8(), 0xA5);
        EXPECT_EQ(back.read_u16(), 0x0102);
        EXPECT_EQ(back.read_u32(), 0x03040506u);
    }
}

// --- outputs ---

TEST(Output, BaseBehaviour) {
    put_output out;
    out.write(std::string_view("abc"));
    out.write("de", 2);
    out.put('x', 3);
    // Growing from 8 to 10 bytes appends two zero bytes.
    out.resize(10);
    EXPECT_EQ(out.data, text(std::string("abcdexxx\0\0", 10)));
    // A resize to the current size is allowed. Only shrinking raises.
    out.resize(10);
    expect_error([&] { out.resize(9); }, "default resize() does not truncate the stream", "stream::output");

    const bytes data = sequence(70000);
    memory_input source(data);
    put_output copy;
    // The default copy_from moves all 70000 bytes using nothing but put.
    EXPECT_EQ(copy.copy_from(source, unknown), 70000u);
    EXPECT_EQ(copy.data, data);
}

TEST(BufferedOutput, BlockRhythm) {
    struct rhythm_case {
        const char* name;
        std::vector<std::uint32_t> writes;
        std::vector<std::uint32_t> target_writes;
    };
    // The buffer holds 65536 bytes. In the last case 100 + 32768 are buffered. The next 32768
    // would overflow the buffer, so 32868 bytes go out first, and the run then meets an empty
    // buffer and goes straight through.
    const rhythm_case cases[] = {
        {"a write larger than the buffer goes straight through", {70000}, {70000}},
        {"small writes arrive in whole buffers", std::vector<std::uint32_t>(20, 4096), {65536, 16384}},
        {"buffered bytes go before a large write", {100, 65536, 5}, {100, 65536, 5}},
        {"a write that does not fit flushes first", {60000, 6000}, {60000, 6000}},
        {"half a buffer into an empty one goes straight through", {32768, 32768, 100}, {32768, 32768, 100}},
        {"half a buffer joins bytes already buffered", {100, 32768, 32768}, {32868, 32768}},
    };
    for (const rhythm_case& c : cases) {
        recording_output target;
        bytes expected;
        {
            buffered_output out(target, 65536);
            for (std::uint32_t n : c.writes) {
                bytes b = sequence(n);
                out.write(b.data(), n);
                expected.insert(expected.end(), b.begin(), b.end());
            }
            EXPECT_EQ(out.position(), expected.size()) << c.name;
        }  // destruction writes the rest
        EXPECT_EQ(target.writes, c.target_writes) << c.name;
        EXPECT_EQ(target.data, expected) << c.name;
    }
}

TEST(BufferedOutput, PutsFlushAndResize) {
    // The buffer size is checked in the constructor.
    expect_error([] { recording_output t; buffered_output out(t, 0); }, "what do I do with a zero buffer size?",
                 "stream::buffered_output");
    recording_output target;
    // Because the target already holds "0123", positions start at 4.
    target.data = text("0123");  // the base position is the target's
    buffered_output out(target, 8);
    for (char c : std::string("abcdefghij"))
        out.put(std::uint8_t(c));
    out.put('z', 9);
    // 10 single bytes plus a run of 9 fill two 8-byte buffers. The remaining 3 bytes wait until
    // flush.
    EXPECT_EQ(target.writes, (std::vector<std::uint32_t>{8, 8}));
    EXPECT_EQ(out.position(), 4u + 19u);
    EXPECT_EQ(out.size(), 23u);
    out.flush();
    EXPECT_EQ(target.data, text("0123abcdefghijzzzzzzzzz"));
    EXPECT_EQ(target.flushes, 1);
}

TEST(BufferedOutput, DestructionSwallowsAFailingWrite) {
    class failing_output : public recording_output {
    public:
        using output::write;
        void write(const void*, std::uint32_t) override { throw exception("disk full", "test"); }
    };
    failing_output target;
    auto write_and_drop = [&] {
        // Leaving this scope destroys out with 3 bytes pending. The target's throwing write must
        // not escape the destructor.
        buffered_output out(target, 16);
        out.write("abc", 3);
    };
    EXPECT_NO_THROW(write_and_drop());
    buffered_output out(target, 16);
    out.write("abc", 3);
    // An explicit flush passes the same failure on to the caller.
    EXPECT_THROW(out.flush(), exception);  // the explicit flush reports it
}

TEST(VectorOutput, OverwritesAppendsAndRefusesToTruncate) {
    bytes array = text("abcdef");
    // Writing starts at offset 4, so X and Y overwrite e and f.
    vector_output out(array, 4);
    out.put('X');
    out.put('Y');
    out.put('Z');  // beyond the end: appended
    out.write("12", 2);
    EXPECT_EQ(array, text("abcdXYZ12"));
    EXPECT_EQ(out.size(), 9u);
    expect_error([&] { out.resize(0); }, "I do not truncate the stream", "stream::vector_output");
    out.resize(9);
    // Growing from 9 to 12 bytes is allowed. Only shrinking raises.
    out.resize(12);
    EXPECT_EQ(array.size(), 12u);

    // A writer goes back to fill in a record, and on past the end.
    out.seek(1);
    out.write("--", 2);
    // Seeking past the end, to 14 in a 12-byte array, and writing there pads offsets 12 and 13
    // with zeros, making 15 bytes.
    out.seek(14);
    out.put('!');
    EXPECT_EQ(array, text(std::string("a--dXYZ12\0\0\0\0\0!", 15)));

    // copy_from reads straight into the array and keeps only what arrived.
    bytes into = text("head");
    vector_output appender(into, into.size());
    const bytes data = sequence(3000);
    memory_input source(data);
    // Only 3000 of the 5000 requested bytes exist. The array ends up 4 + 3000 bytes long, without
    // 2000 bytes of padding.
    EXPECT_EQ(appender.copy_from(source, 5000), 3000u);
    EXPECT_EQ(into.size(), 3004u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), into.begin() + 4));
}

TEST(Crc32, MatchesTheCheckValueAndFoldsLikeSingleSteps) {
    // 0xCBF43926 is the standard CRC-32 check value for "123456789". An empty input gives 0.
    EXPECT_EQ(crc32::of("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32::of("", 0), 0u);
    const bytes data = sequence(1031);
    for (std::size_t n : {1u, 7u, 8u, 9u, 63u, 1031u}) {
        std::uint32_t reg = crc32::preset;
        for (std::size_t i = 0; i < n; ++i)
            reg = crc32::step(reg, data[i]);
        // of starts from preset, folds, and complements the result. The lengths 7, 8 and 9 sit
        // around an 8-byte boundary.
        EXPECT_EQ(crc32::of(data.data(), n), ~reg) << n;
    }
}

// Both ways of folding a block (carry-less multiplication where the
// processor has it, the tables always) agree with single steps at every
// length around the multiplying path's thresholds (64 bytes, 16-byte
// blocks) and from every alignment, starting from any register.
TEST(Crc32, MultiplyingAndTableFoldsAgree) {
    const bytes data = sequence(1200);
    // The mismatches are counted rather than checked one by one, so that a broken fold yields one
    // failure instead of thousands.
    int differences = 0;
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t n = 0; n + offset <= 600; ++n) {
            // The register starts from an arbitrary value, not preset. fold and fold_by_tables
            // must continue any register with no final complement.
            std::uint32_t stepped = 0x1234ABCDu;
            for (std::size_t i = 0; i < n; ++i)
                stepped = crc32::step(stepped, data[offset + i]);
            differences += crc32::fold(0x1234ABCDu, data.data() + offset, n) != stepped;
            differences += crc32::fold_by_tables(0x1234ABCDu, data.data() + offset, n) != stepped;
        }
    }
    EXPECT_EQ(differences, 0) << (crc32::folds_by_multiplication() ? "multiplying" : "tables only");
}

TEST(Crc16, MatchesTheArcCheckValue) {
    // 0xBB3D is the CRC-16/ARC check value for "123456789".
    EXPECT_EQ(crc16::of("123456789", 9), 0xBB3Du);
    EXPECT_EQ(crc16::of("", 0), 0u);
    // A record's own check field takes part as two zero bytes.
    EXPECT_EQ(crc16::fold(crc16::of("A", 1), "\0\0", 2), crc16::of("A\0\0", 3));
}

// The same filter checks with either CRC: the value depends only on the
// bytes, however they were written.
TEST(CheckOutput, PassesEverythingAndCountsWithEitherCheck) {
    crc32 c32;
    crc16 c16;
    for (check_value* check : {static_cast<check_value*>(&c32), static_cast<check_value*>(&c16)}) {
        recording_output target;
        check_output out(target, *check);
        out.write("1234", 4);
        out.put('5');
        out.write(std::string_view("6789"));
        // "123456789" is written in three pieces through two different calls, and the checks must
        // still give the one-shot check values.
        EXPECT_EQ(check->value(), check == &c32 ? 0xCBF43926u : 0xBB3Du);
        // A run of 5000 zeros brings the count to 9 + 5000 = 5009. The target must receive every
        // byte.
        out.put(0, 5000);
        EXPECT_EQ(out.count(), 5009u);
        EXPECT_EQ(target.data.size(), 5009u);
        EXPECT_EQ(check->value(), check == &c32 ? crc32::of(target.data.data(), target.data.size())
                                                 : crc16::of(target.data.data(), target.data.size()));
    }
}

// A limit of 10 bytes, however they are written: what fits reaches the
// target, nothing past it does, and the first write past it raises.
TEST(LimitOutput, PassesWhatFitsAndRaisesAtTheFirstBytePast) {
    struct limit_case {
        const char* why;
        void (*writes)(output& out);
        std::size_t passed;
        bool raised;
        // passed is how many bytes reach the target, raised is whether the callback threw, and
        // full is whether the limit was reached.
        bool full;
    } cases[] = {
        {"one block of exactly the limit", [](output& out) { out.write("0123456789", 10); }, 10, false, true},
        {"two blocks that end at the limit",
         [](output& out) {
             out.write("0123", 4);
             out.write("456789", 6);
         },
         10, false, true},
        {"fewer bytes", [](output& out) { out.write("012345678", 9); }, 9, false, false},
        {"a block that crosses the limit", [](output& out) { out.write("0123456789A", 11); }, 10, true, true},
        {"a run that crosses the limit",
         [](output& out) {
             out.write("012345", 6);
             out.put(0, 5);
         },
         10, true, true},
        {"single bytes, one past the limit",
         [](output& out) {
             for (int i = 0; i < 11; ++i)
                 out.put(std::uint8_t(i));
         },
         10, true, true},
        {"a write after the limit was reached",
         [](output& out) {
             out.write("0123456789", 10);
             out.write("A", 1);
         },
         10, true, true},
    };
    for (const limit_case& c : cases) {
        recording_output target;
        // The callback decides what happens past the limit. Here it throws, so passing bytes can
        // be told apart from overflowing ones.
        limit_output limited(target, 10, [] { throw format::crc_exception("past the limit", "test"); });
        bool raised = false;
        try {
            c.writes(limited);
        } catch (const format::crc_exception&) {
            raised = true;
        }
        EXPECT_EQ(target.data.size(), c.passed) << c.why;
        EXPECT_EQ(raised, c.raised) << c.why;
        EXPECT_EQ(limited.full(), c.full) << c.why;
    }
}

// The input-side twin: what a reader takes by read, get, skip or peek and
// consume is folded once, in order.
TEST(CheckInput, FoldsEveryByteDelivered) {
    const bytes data = sequence(70000);
    memory_input source(data);
    crc16 check;
    check_input in(source, check);
    std::uint8_t head[10];
    // 10 + 1 + 65536 bytes are taken before the peek, which spans more than one internal chunk of
    // the source.
    EXPECT_EQ(in.read(head, 10), 10u);
    EXPECT_EQ(in.get(), data[10]);
    EXPECT_EQ(in.skip(65536), 65536u);
    const block view = in.peek(100);
    ASSERT_FALSE(view.empty());
    in.consume(std::uint32_t(view.size()));
    recording_output rest;
    in.copy_to(rest, unknown);
    // Every byte must be folded exactly once, in order, whichever way it was taken.
    EXPECT_EQ(check.value(), crc16::of(data.data(), data.size()));
    EXPECT_EQ(in.get(), end_of_data);
}

// --- transforms ---

TEST(CopyTransform, ShortInputEndsTheCopyWithoutError) {
    struct copy_case {
        std::size_t available;
        std::uint64_t count;
        std::uint64_t moved;
    };
    // Short input: 6 of 10 requested. A plain limit: 150000 of 200000. unknown takes all of
    // 200000. Empty input moves nothing, yet still flushes.
    for (copy_case c : {copy_case{6, 10, 6}, copy_case{200000, 150000, 150000},
                        copy_case{200000, unknown, 200000}, copy_case{0, 10, 0}}) {
        const bytes data = sequence(c.available);
        memory_input source(data);
        recording_output target;
        copy_transform copy;
        EXPECT_EQ(copy.process_partial(source, target, c.count), c.moved);
        EXPECT_EQ(target.data, bytes(data.begin(), data.begin() + c.moved));
        EXPECT_GE(target.flushes, 1);
        // The copy hands its target no block larger than 65536 bytes.
        for (std::uint32_t w : target.writes)
            EXPECT_LE(w, 65536u);
    }
}

TEST(Transform, BaseRaises) {
    memory_input source(block{});
    recording_output target;
    transform plain;
    expect_error([&] { plain.process_partial(source, target, 1); }, "partial stream processing is not implemented",
                 "stream::transform");
    expect_error([&] { plain.process_full(source, target); }, "full stream processing is not implemented",
                 "stream::transform");
}

// A toy decoder: pairs of (count, byte), walked through peek/consume as a
// real decoder would. produce stops once `limit` bytes were written.
class run_length_decoder : public algorithm::decompressor {
public:
    void start(input& source) override {
        decompressor::start(source);
        ended_ = false;
    }
    // After the end marker, further calls return unknown. A run is written whole, so the count
    // written can go past limit by up to 255 bytes.
    std::uint64_t produce(output& target, std::uint64_t limit) override {
        if (ended_)
            return unknown;
        std::uint64_t written = 0;
        while (written < limit) {
            block view = source().peek(2);
            // Fewer than two bytes, or a zero count, ends the data.
            if (view.size() < 2 || view[0] == 0) {
                ended_ = true;
                // Only the zero marker is consumed, so the bytes that follow stay in the source
                // for the next reader.
                if (!view.empty() && view[0] == 0)
                    source().consume(1);  // the end marker
                break;
            }
            target.put(view[1], view[0]);
            written += view[0];
            source().consume(2);
        }
        target.flush();
        return written;
    }

private:
    bool ended_ = false;
};

TEST(DecompressTransform, RunsTheDecoderAndGivesBackWhatItDidNotUse) {
    bytes packed;
    for (int i = 0; i < 50000; ++i) {
        // The counts run from 1 to 200 and never reach 0, so only the final marker ends the data.
        packed.push_back(std::uint8_t(1 + i % 200));
        packed.push_back(std::uint8_t(i));
    }
    packed.push_back(0);  // end marker, then bytes that belong to the next reader
    packed.push_back('N');
    bytes expected;
    for (int i = 0; i < 50000; ++i)
        expected.insert(expected.end(), 1 + i % 200, std::uint8_t(i));

    memory_input source(packed);
    recording_output target;
    run_length_decoder decoder;
    // The transform wraps the decoder with 65536-byte input and output buffers.
    decompress_transform inflate(decoder, 65536, 65536);
    EXPECT_EQ(inflate.process_full(source, target), expected.size());
    EXPECT_EQ(target.data, expected);
    // Whole buffers, apart from the flush that ends each produce call.
    std::size_t produce_calls = expected.size() / decompress_transform::produce_limit + 1;
    EXPECT_LE(target.writes.size(), expected.size() / 65536 + produce_calls + 1);
    // The input buffer must return the bytes it read ahead, so the byte after the marker is still
    // the next one in the source.
    EXPECT_EQ(source.get(), 'N');

    // Without buffers the decoder works on the streams themselves.
    memory_input plain(packed);
    bytes unbuffered;
    vector_output into(unbuffered, 0);
    // The same decoder is reused, and process_full must restart it after the earlier run ended.
    // With both buffer sizes 0, the decoder reads and writes the streams directly.
    decompress_transform direct(decoder, 0, 0);
    EXPECT_EQ(direct.process_full(plain, into), expected.size());
    EXPECT_EQ(unbuffered, expected);

    // Into memory, appending.
    memory_input again(packed);
    decoder.start(again);
    bytes array = text("pre");
    // produce writes whole runs, so at least 1000 bytes are appended after "pre", and possibly a
    // little more.
    std::uint64_t added = decoder.decompress_into(array, 1000);
    EXPECT_GE(added, 1000u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + added, array.begin() + 3));
}

}  // namespace
}  // namespace stream
