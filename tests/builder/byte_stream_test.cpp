// CByteStream over memory and files: big-endian integers, range checks and
// their exception texts, copying and the pattern search. The settings block
// written through it must equal the settings library's own output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "builder/framework/byte_stream.h"
#include "settings/chunks.h"
#include "settings/magic.h"
#include "tests/builder/builder_harness.h"
#include "tests/support/byte_builder.h"

namespace {

// Reads Size() bytes from position 0 in one call and leaves the position at the end.
std::string Bytes(CByteStream& stream) {
    std::string bytes(stream.Size(), '\0');
    stream.Seek(0, CByteStream::FromStart);
    stream.Read(bytes.data(), std::uint32_t(bytes.size()));
    return bytes;
}

// Exceptions of other types pass through. When nothing is thrown, the returned "no exception"
// makes the caller's text comparison fail visibly.
std::string StepText(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const CStepException& error) {
        EXPECT_EQ(error.Number(), 300);
        return error.Text();
    }
    return "no exception";
}

TEST(ByteStream, BigEndianIntegersOnAGrowableStream) {
    CByteStream stream;
    ASSERT_TRUE(stream.OpenMemory());
    // Written big-endian, 0xBD05FEEF becomes BD 05 FE EF; each bool then takes one byte, 01 or 00.
    stream.WriteU32(0xBD05FEEF);
    EXPECT_EQ(stream.Size(), 4u);
    EXPECT_EQ(stream.Tell(), 4u);
    stream.WriteU16(0x0102);
    stream.WriteBool(true);
    stream.WriteBool(false);
    EXPECT_EQ(Bytes(stream), std::string("\xBD\x05\xFE\xEF\x01\x02\x01\x00", 8));
    stream.Seek(0, CByteStream::FromStart);
    EXPECT_EQ(stream.ReadU32(), 0xBD05FEEFu);
    EXPECT_EQ(stream.ReadU16(), 0x0102);
    EXPECT_EQ(stream.ReadByte(), 1);
}

TEST(ByteStream, GrowsPastItsSpareBytesAndOverwritesInPlace) {
    CByteStream stream;
    ASSERT_TRUE(stream.OpenMemory());
    std::string data;
    // 5000 bytes cycle through a to z and are written one at a time.
    for (int i = 0; i < 5000; ++i)  // byte by byte through several growth steps
        data += char('a' + i % 26);
    for (char c : data)
        stream.WriteByte(std::uint8_t(c));
    EXPECT_EQ(Bytes(stream), data);

    CByteStream twenty;
    ASSERT_TRUE(twenty.OpenMemory());
    twenty.Write(std::string(20, 'x').data(), 20);
    twenty.Seek(6, CByteStream::FromStart);
    // Writing at position 6 over existing bytes replaces bytes 6 to 11 and leaves the size at 20.
    twenty.Write("ABCDEF", 6);
    EXPECT_EQ(twenty.Size(), 20u);
    EXPECT_EQ(Bytes(twenty), "xxxxxxABCDEFxxxxxxxx");
}

TEST(ByteStream, SeekRangeAndExceptionTexts) {
    CByteStream stream;
    ASSERT_TRUE(stream.OpenMemory());
    stream.Write("0123456789", 10);
    stream.Seek(10, CByteStream::FromStart);  // exactly the size is allowed
    EXPECT_EQ(stream.Tell(), 10u);
    // With 10 bytes, -3 from the end is position 7, which holds '7'; after that read the position
    // is 8, and -2 from current gives 6.
    stream.Seek(-3, CByteStream::FromEnd);
    EXPECT_EQ(stream.ReadByte(), '7');
    stream.Seek(-2, CByteStream::FromCurrent);
    EXPECT_EQ(stream.ReadByte(), '6');

    EXPECT_EQ(StepText([&] { stream.Seek(11, CByteStream::FromStart); }), "Stream Error: SetStream Range error");
    EXPECT_EQ(StepText([&] { stream.Seek(-1, CByteStream::FromStart); }), "Stream Error: SetStream Range error");
    // Memory overruns carry no reason.
    stream.Seek(8, CByteStream::FromStart);
    // Reading 4 bytes at position 8 of 10 overruns by 2.
    char four[4];
    EXPECT_EQ(StepText([&] { stream.Read(four, 4); }), "Stream Error: ");
    // This stream was never opened, so any write fails.
    CByteStream none;
    EXPECT_EQ(StepText([&] { none.WriteByte(1); }), "Stream Error: ");

    // A fixed stream may be overwritten inside its bytes only.
    char fixed[4] = {1, 2, 3, 4};
    CByteStream view;
    view.OpenFixed(fixed, 4);
    view.Seek(2, CByteStream::FromStart);
    // The bytes AA BB land in fixed[2] and fixed[3], which brings the position to 4, the end of
    // the fixed bytes.
    view.WriteU16(0xAABB);
    EXPECT_EQ(std::uint8_t(fixed[2]), 0xAA);
    EXPECT_EQ(StepText([&] { view.WriteByte(0); }), "Stream Error: ");
}

TEST(ByteStream, PascalStringsAndBlocks) {
    CByteStream stream;
    ASSERT_TRUE(stream.OpenMemory());
    const std::string long_text(300, 'q');
    // The length goes into a single byte, so 300 becomes 44 and only 44 characters follow it.
    stream.WritePString(long_text.c_str());
    EXPECT_EQ(stream.Size(), 45u);  // 300 mod 256 = 44, after the length byte
    stream.Seek(0, CByteStream::FromStart);
    EXPECT_EQ(stream.ReadByte(), 44);

    stream.Seek(0, CByteStream::FromStart);
    char text[256];
    stream.ReadPString(text);
    EXPECT_EQ(std::string(text), std::string(44, 'q'));
    // A string cut short by the end of the data comes back terminated.
    CByteStream cut;
    ASSERT_TRUE(cut.OpenMemory());
    // The length byte claims 5 characters, but only 2 follow it.
    cut.Write("\x05" "ab", 3);
    cut.Seek(0, CByteStream::FromStart);
    std::strcpy(text, "garbage");
    EXPECT_EQ(StepText([&] { cut.ReadPString(text); }), "Stream Error: ");
    EXPECT_EQ(std::string(text), "");

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(block), "xyz", 3);
    GlobalUnlock(block);
    CByteStream blocks;
    ASSERT_TRUE(blocks.OpenMemory());
    // Each block is written as a 4-byte big-endian size followed by its bytes, so byte 3 is the
    // low byte of the size. The null block adds a size of zero.
    blocks.WriteBlock(block);
    blocks.WriteBlock(nullptr);
    GlobalFree(block);
    const std::string written = Bytes(blocks);
    ASSERT_GE(written.size(), 4u + 3u + 4u);
    const std::size_t size = std::uint8_t(written[3]);  // the allocated size, at least 3
    EXPECT_EQ(written.substr(4, 3), "xyz");
    EXPECT_EQ(written.substr(4 + size), std::string(4, '\0'));
}

// The pattern the builder looks for: the settings block's magic as it
// stands in a file.
std::string magic_in_file() {
    // The magic's four bytes, in big-endian order.
    const auto bytes = test_support::byte_builder().u32be(settings::magic).bytes;
    return {bytes.begin(), bytes.end()};
}

TEST(ByteStream, FindPatternNeverMatchesTheLastFourBytes) {
    const std::uint32_t magic = settings::magic;
    const std::string pattern = magic_in_file();
    struct Case {
        std::string data;
        std::uint32_t start;
        bool found;
        std::uint32_t at;
    } cases[] = {
        {"ab" + pattern + "c", 0, true, 2},            // one byte after the match: found
        {"ab" + pattern, 0, false, 0},                 // the match is the last four bytes
        {pattern + "x" + pattern + "y", 1, true, 5},   // search starts at the position
        {"xx", 0, false, 0},
    };
    for (const Case& c : cases) {
        CByteStream stream;
        ASSERT_TRUE(stream.OpenMemory());
        stream.Write(c.data.data(), std::uint32_t(c.data.size()));
        stream.Seek(std::int32_t(c.start), CByteStream::FromStart);
        // On a match the position is left at the first byte of the match.
        EXPECT_EQ(stream.FindPattern(magic), c.found) << c.at;
        if (c.found) {
            EXPECT_EQ(stream.Tell(), c.at);
        }
    }
}

TEST(ByteStream, FilesCopiesAndSearchAcrossReadWindows) {
    const std::string folder = harness::work_folder("stream");
    const std::string path = folder + "\\data.bin";
    // The match straddles the 64 KB read window of the search.
    std::string data(70000, '\x11');
    // Bytes 65535 to 65538 cross the 65536 boundary, so the first window holds only one byte of
    // the match.
    data.replace(65535, 4, magic_in_file());
    {
        CByteStream file;
        ASSERT_TRUE(file.OpenFile(path.c_str(), CByteStream::WriteAccess));
        CByteStream memory;
        ASSERT_TRUE(memory.OpenMemory());
        memory.Write(data.data(), std::uint32_t(data.size()));
        file.CopyFrom(memory, 0, 0);
        EXPECT_EQ(file.Size(), data.size());
        file.Seek(0, CByteStream::FromStart);
        EXPECT_TRUE(file.FindPattern(settings::magic));
        EXPECT_EQ(file.Tell(), 65535u);
        file.Seek(-2, CByteStream::FromEnd);
        char three[3];
        // At 69998 of 70000, a 3-byte read overruns the file, and file streams, unlike memory,
        // name the reason.
        EXPECT_EQ(StepText([&] { file.Read(three, 3); }), "Stream Error: Error reading stream");
        EXPECT_EQ(StepText([&] { file.Seek(1, CByteStream::FromEnd); }), "Stream Error: SetStream Range error");
    }
    EXPECT_EQ(harness::read_file(path), data);

    // Part of a file into an empty growable stream, and a count of 0 for the rest.
    CByteStream source, part, rest;
    ASSERT_TRUE(source.OpenFile(path.c_str(), CByteStream::ReadAccess));
    ASSERT_TRUE(part.OpenMemory());
    ASSERT_TRUE(rest.OpenMemory());
    part.CopyFrom(source, 100, 50);
    // A count of 0 copies from the offset to the end: the 10 bytes from 69990.
    rest.CopyFrom(source, 69990, 0);
    EXPECT_EQ(Bytes(part), data.substr(100, 50));
    EXPECT_EQ(Bytes(rest), data.substr(69990));
    // Opening for reading never truncates; a second reader may share the file.
    CByteStream second;
    ASSERT_TRUE(second.OpenFile(path.c_str(), CByteStream::ReadAccess));
    EXPECT_EQ(second.Size(), data.size());
}

TEST(ByteStream, AFileThatCannotBeOpenedIsShownToTheCreator) {
    const std::string folder = harness::work_folder("unopenable");
    bool opened = true;
    // The failed open shows a modal box that blocks its thread, so the open runs on a second
    // thread while this one answers the box.
    std::thread attempt([&] {
        CByteStream stream;
        opened = stream.OpenFile((folder + "\\missing folder\\x.bin").c_str(), CByteStream::WriteAccess);
    });
    const harness::box shown = harness::answer_box(GetCurrentProcessId());
    attempt.join();
    EXPECT_FALSE(opened);
    EXPECT_EQ(shown.caption, "SEA Warning");
    EXPECT_EQ(shown.text, "OSErr encountered");
}

TEST(ByteStream, SettingsBlockThroughTheStreamEqualsTheLibrarysOwn) {
    // The same general settings go once through the library's memory sink and once through
    // CByteStream by way of CStreamSink; the two byte sequences must match.
    settings::general_settings general{"Title \xE9", "<Recipient's Desktop>\\Out", true, false};
    auto fill = [&](settings::payload_writer& out) { return settings::write_general(out, general); };

    settings::memory_sink reference;
    settings::block_writer expected(reference);
    ASSERT_TRUE(expected.write_chunk(settings::tag_prop, fill));
    expected.finish();

    CByteStream stream;
    ASSERT_TRUE(stream.OpenMemory());
    CStreamSink sink(stream);
    settings::block_writer actual(sink);
    ASSERT_TRUE(actual.write_chunk(settings::tag_prop, fill));
    actual.finish();

    const auto& want = reference.bytes();
    EXPECT_EQ(Bytes(stream), std::string(want.begin(), want.end()));
}

}  // namespace
