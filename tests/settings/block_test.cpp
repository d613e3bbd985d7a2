// The settings block container: layout, scan, load, checksum and walk.
#include "settings/block.h"

#include <gtest/gtest.h>

#include "settings/chunks.h"

namespace settings {
namespace {

using bytes = std::vector<std::uint8_t>;

// The example block: a prop chunk with title "AB", expansion path "C:\",
// allow_recipient_path clear and create_path set.
const bytes example_plain = {
    0xBD, 0x05, 0xFE, 0xEF, 0x00, 0x01, 0x03, 0x2C, 0x00, 0x00, 0x00, 0x1D,  // header
    0x70, 0x72, 0x6F, 0x70, 0x00, 0x00, 0x00, 0x09,                          // "prop", 9
    0x02, 0x41, 0x42, 0x03, 0x43, 0x3A, 0x5C, 0x00, 0x01,                    // payload
};

// Builds a finished block in memory. The callback adds the chunks, finish completes the block, and
// the sink's bytes are returned as a writer would embed them.
bytes make_block(const std::function<void(block_writer&)>& chunks) {
    memory_sink sink;
    block_writer writer(sink);
    chunks(writer);
    writer.finish();
    return sink.bytes();
}

// ASSERT_TRUE inside the lambda returns only from the lambda, so a failed write_chunk still yields
// a block, with the failure recorded.
bytes example_block() {
    return make_block([](block_writer& w) {
        ASSERT_TRUE(w.write_chunk(tag_prop, [](payload_writer& p) {
            return write_general(p, {"AB", "C:\\", false, true});
        }));
    });
}

// A SEA as the container sees it: stub bytes, block, archive bytes.
bytes make_sea(std::size_t stub_size, const bytes& block, const bytes& archive = {'P', 'K', 5, 6}) {
    bytes sea(stub_size, 0x90);
    sea.insert(sea.end(), block.begin(), block.end());
    sea.insert(sea.end(), archive.begin(), archive.end());
    return sea;
}

std::optional<settings_block> load_sea(const bytes& sea) {
    memory_source source(sea);
    return read_block(source);
}

// Applying scramble to a stored block gives back its plain bytes, as the worked example expects.
// The parameter is a copy, so the caller's bytes stay scrambled.
bytes descrambled(bytes block) {
    scramble(block.data(), block.size(), settings_key());
    return block;
}

// Once descrambled, the builder's output must equal the hand-written example. The 12 header bytes
// are stored as they are, while the chunk bytes differ from plain.
TEST(SettingsBlock, WorkedExampleByteForByte) {
    bytes block = example_block();
    EXPECT_EQ(descrambled(block), example_plain);
    // The header stays plain; the chunks do not.
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 12, example_plain.begin()));
    EXPECT_NE(block, example_plain);
}

TEST(SettingsBlock, WorkedExampleRoundTrip) {
    bytes sea = make_sea(2048, example_block());
    memory_source source(sea);
    ASSERT_EQ(find_block(source), 2048u);
    auto block = load_block(source, 2048);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->bytes, example_plain);
    // The archive begins where the block ends: 2048 plus 29, which is 12 header bytes and 17 bytes
    // of prop chunk (4 tag, 4 length, 9 payload).
    EXPECT_EQ(block->archive_start(), 2048u + 29);

    chunk_directory chunks = walk_chunks(*block);
    // Offsets count from the block's start and point at the payload: 12 header bytes plus 4 for
    // the tag and 4 for the length give 20.
    EXPECT_EQ(chunks.prop.offset, 20u);
    EXPECT_EQ(chunks.prop.length, 9u);
    EXPECT_FALSE(chunks.ndlg.present());
    general_settings general;
    ASSERT_TRUE(parse_general(*block, chunks.prop, general));
    EXPECT_EQ(general.dialog_title, "AB");
    EXPECT_EQ(general.expansion_path, "C:\\");
    EXPECT_FALSE(general.allow_recipient_path);
    EXPECT_TRUE(general.create_path);
}

TEST(SettingsBlock, KeyIsSevenPrintableCharacters) {
    for (char c : settings_key())
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E);
    // The byte at offset 12 is scrambled with character 5.
    bytes block = example_block();
    // Offset 12 holds the tag's first byte, 0x70 in plain, so its stored value is that byte XORed
    // with key character 5.
    EXPECT_EQ(block[12], std::uint8_t(0x70 ^ settings_key()[5]));
}

TEST(SettingsBlock, ScanWindowRule) {
    const bytes block = example_block();
    struct scan_case {
        const char* why;
        std::size_t stub_size;
        bool found;
    };
    // The expectations pin exactly which stub lengths let the scan see the block, position 0
    // included.
    const scan_case cases[] = {
        {"at the stub's length, a multiple of 1024", 1024 * 100, true},
        {"last tested position of a read", 1019, true},
        {"position 1020 of a read is never tested", 1020, false},
        {"magic starting at 1021 straddles two reads", 1021, false},
        {"magic starting at 2045 of the second read", 2048 + 1021, false},
        {"a file that is only a block: position 0", 0, false},
    };
    for (const scan_case& c : cases) {
        bytes sea = make_sea(c.stub_size, block);
        memory_source source(sea);
        auto position = find_block(source);
        EXPECT_EQ(position.has_value(), c.found) << c.why;
        if (c.found) {
            EXPECT_EQ(*position, c.stub_size) << c.why;
        }
        // load_sea must agree with find_block in every case.
        EXPECT_EQ(load_sea(sea).has_value(), c.found) << c.why;
    }
}

TEST(SettingsBlock, ScanStopsAtTheEndWithoutMagic) {
    // Bytes that only repeat the header's first byte never form the magic, so the scan must reach
    // the end and report nothing.
    bytes stub(5000, 0xBD);
    memory_source source(stub);
    EXPECT_FALSE(find_block(source));
}

// A second valid block follows the first block's archive bytes, yet the scan returns the earlier
// one at 1024.
TEST(SettingsBlock, FirstHitWins) {
    bytes sea = make_sea(1024, example_block());
    bytes second = make_sea(0, example_block());
    sea.insert(sea.end(), second.begin(), second.end());
    memory_source source(sea);
    EXPECT_EQ(find_block(source), 1024u);
}

TEST(SettingsBlock, ChecksumTakesSignedBytes) {
    // The size 13 sits at offset 11, and one chunk byte follows. As a signed byte, 0x80 is -128,
    // so the 16-bit sum wraps to 0xFF80; the header is not summed.
    bytes single = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 0x80};
    EXPECT_EQ(checksum(single.data(), single.size()), 0xFF80);

    // A title with high bytes: only the signed sum verifies.
    bytes block = make_block([](block_writer& w) {
        ASSERT_TRUE(w.write_chunk(tag_prop, [](payload_writer& p) {
            return write_general(p, {"\x80\xFF\xC3\xA9", "x", true, false});
        }));
    });
    bytes plain = descrambled(block);
    // This is the sum that unsigned bytes would give, over the same range the checksum covers:
    // everything after the 12-byte header.
    unsigned unsigned_sum = 0;
    for (std::size_t i = 12; i < plain.size(); ++i)
        unsigned_sum += plain[i];
    // The checksum is stored big-endian at header offsets 6 and 7.
    std::uint16_t stored = get_u16(block.data() + 6);
    EXPECT_NE(stored, std::uint16_t(unsigned_sum));
    EXPECT_EQ(stored, checksum(plain.data(), plain.size()));
    EXPECT_TRUE(load_sea(make_sea(1024, block)));

    bytes unsigned_block = block;
    unsigned_block[6] = std::uint8_t(unsigned_sum >> 8);
    unsigned_block[7] = std::uint8_t(unsigned_sum);
    // A block carrying the unsigned sum instead must fail to load.
    EXPECT_FALSE(load_sea(make_sea(1024, unsigned_block)));
}

TEST(SettingsBlock, AnyChangedChunkByteFailsTheChecksum) {
    const bytes block = example_block();
    // Flipping one bit of any single chunk byte, anywhere from offset 12 to the end, must make
    // loading fail.
    for (std::size_t i = 12; i < block.size(); ++i) {
        bytes damaged = block;
        damaged[i] ^= 0x01;
        EXPECT_FALSE(load_sea(make_sea(1024, damaged))) << "offset " << i;
    }
}

TEST(SettingsBlock, HeaderIsNotCovered) {
    bytes block = example_block();
    // Byte 5 lies outside the checksummed range, so the block still loads and walks as before.
    block[5] = 7;  // version
    auto loaded = load_sea(make_sea(1024, block));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(walk_chunks(*loaded).prop.length, 9u);
}

TEST(SettingsBlock, EmptyBlockLoadsWithoutChunks) {
    bytes block = make_block([](block_writer&) {});
    // A block with no chunks is just the 12-byte header, and its checksum over zero bytes is 0.
    ASSERT_EQ(block.size(), 12u);
    EXPECT_EQ(get_u16(block.data() + 6), 0);
    auto loaded = load_sea(make_sea(1024, block));
    ASSERT_TRUE(loaded);
    chunk_directory chunks = walk_chunks(*loaded);
    EXPECT_FALSE(chunks.prop.present());
    general_settings general;
    EXPECT_FALSE(parse_general(*loaded, chunks.prop, general));
}

TEST(SettingsBlock, ImpossibleSizesFailToLoad) {
    struct size_case {
        const char* why;
        std::uint32_t size;
    };
    const size_case cases[] = {
        {"shorter than its own header", 8},
        {"zero", 0},
        {"longer than the file", 0x7FFFFFF0},
        {"all ones", 0xFFFFFFFF},
    };
    for (const size_case& c : cases) {
        // A bare header whose size field, bytes 8 to 11 big-endian, holds the case's value, with a
        // zero checksum and nothing after it.
        bytes block = {0xBD, 0x05, 0xFE, 0xEF, 0, 1, 0, 0,
                       std::uint8_t(c.size >> 24), std::uint8_t(c.size >> 16), std::uint8_t(c.size >> 8),
                       std::uint8_t(c.size)};
        EXPECT_FALSE(load_sea(make_sea(1024, block, {}))) << c.why;
    }
}

TEST(SettingsBlock, TruncatedFileFailsToLoad) {
    bytes sea = make_sea(1024, example_block(), {});
    // Without archive bytes, dropping the last byte leaves the file one byte shorter than the size
    // field claims.
    sea.pop_back();
    EXPECT_FALSE(load_sea(sea));
}

TEST(SettingsBlock, BytesAfterTheBlockBelongToTheArchive) {
    bytes sea = make_sea(1024, example_block(), bytes(300, 0xAA));
    auto loaded = load_sea(sea);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->archive_start(), sea.size() - 300);
}

// Walk: later duplicates win, unknown and icon tags are skipped, and a chunk
// reaching past the end stops the walk without losing what came before.
TEST(SettingsBlock, WalkRules) {
    // Each payload is two bytes, and the first byte marks which chunk it came from.
    auto payload_of = [](std::uint8_t first) {
        return [first](payload_writer& p) {
            p.write_byte(first);
            p.write_byte(0xEE);
            return true;
        };
    };
    bytes block = make_block([&](block_writer& w) {
        w.write_chunk(tag_prop, [](payload_writer& p) { return write_general(p, {"t", "p", false, false}); });
        w.write_chunk(tag_ndlg, payload_of(1));
        w.write_chunk(make_tag("zzzz"), payload_of(9));
        w.write_chunk(tag_icon, [](payload_writer&) { return true; });
        w.write_chunk(tag_ndlg, payload_of(2));
        w.write_chunk(tag_post, payload_of(3));
    });
    auto loaded = load_sea(make_sea(1024, block));
    ASSERT_TRUE(loaded);
    chunk_directory chunks = walk_chunks(*loaded);
    ASSERT_TRUE(chunks.ndlg.present());
    // The offset points at the payload, so its first byte, 2, shows that the second ndlg replaced
    // the first.
    EXPECT_EQ(loaded->bytes[chunks.ndlg.offset], 2) << "the later ndlg is in force";
    ASSERT_TRUE(chunks.post.present()) << "chunks after an unknown tag are found";
    EXPECT_EQ(loaded->bytes[chunks.post.offset], 3);
    EXPECT_FALSE(chunks.emal.present());
    // The count of 6 includes the unknown tag and the empty icon chunk, which the directory has no
    // place for.
    EXPECT_EQ(list_chunks(*loaded).size(), 6u);

    // Claim more payload than the block holds in the last chunk.
    bytes plain = loaded->bytes;
    // The length field is the four bytes just before the payload. Setting its low byte to 0x40
    // makes post claim 64 bytes where 2 remain.
    std::size_t post_length_at = chunks.post.offset - 4;
    plain[post_length_at + 3] = 0x40;
    settings_block overlong{0, plain};
    chunk_directory cut = walk_chunks(overlong);
    // The walk drops the overlong chunk but keeps the ndlg it had already found.
    EXPECT_FALSE(cut.post.present());
    EXPECT_EQ(cut.ndlg.offset, chunks.ndlg.offset);
}

// The example stores text lengths in one byte, so a 256-character title cannot be written.
// write_general fails, and write_chunk reports that failure.
TEST(SettingsBlock, AbandonedChunkReportsFailure) {
    memory_sink sink;
    block_writer writer(sink);
    EXPECT_FALSE(writer.write_chunk(tag_prop, [](payload_writer& p) {
        return write_general(p, {std::string(256, 'x'), "C:\\", false, false});
    }));
}

}  // namespace
}  // namespace settings
