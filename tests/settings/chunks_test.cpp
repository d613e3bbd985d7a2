// Chunk payloads: what the builder writes is what the stub reads, field by
// field, including the capacity rules and reads that would pass the block.
#include "settings/chunks.h"

#include <gtest/gtest.h>

namespace settings {
namespace {

using bytes = std::vector<std::uint8_t>;

// Writes chunks into a block and loads it back as the stub would.
struct round_trip {
    settings_block block;
    chunk_directory chunks;

    // Embeds the block after a 1024-byte zero stub, a position the scan finds, then reads and
    // walks it. A failed read is recorded and leaves block default-built, so the walk then runs on
    // that.
    explicit round_trip(const std::function<void(block_writer&)>& write) {
        memory_sink sink;
        block_writer writer(sink);
        write(writer);
        writer.finish();
        bytes sea(1024, 0);
        sea.insert(sea.end(), sink.bytes().begin(), sink.bytes().end());
        memory_source source(sea);
        auto loaded = read_block(source);
        EXPECT_TRUE(loaded);
        if (loaded)
            block = *loaded;
        chunks = walk_chunks(block);
    }
};

// Wraps a general_settings value as a prop payload callback for write_chunk.
std::function<bool(payload_writer&)> general(general_settings g) {
    return [g](payload_writer& p) { return write_general(p, g); };
}

notification_settings sample_notification() {
    notification_settings n;
    n.width = 400;
    // Four distinct bytes, so a wrong byte order in the round trip would show.
    n.height = 0x12345678;
    n.title = "Notice";
    n.confirm_text = "Read this first";
    // Forty characters against a capacity of 32, which the read cuts to 31.
    n.proceed_text = std::string(40, 'P');
    n.cancel_text = "Stop";
    n.font_name = "Arial";
    n.font_size = 10;
    // Blobs keep control bytes such as a carriage return exactly as stored.
    n.plain_text = {'h', 'i', '\r', 'x'};
    n.rich_text = {'{', '\\', 'r', 't', 'f', '1', '}'};
    return n;
}

TEST(SettingsChunks, LongTitleKeepsLaterFieldsInPlace) {
    // 200 characters still fit the one-byte length, and the fields after the title must be read
    // past all of them.
    std::string title(200, 'T');
    round_trip rt([&](block_writer& w) { w.write_chunk(tag_prop, general({title, "D:\\Out", true, false})); });
    general_settings g;
    ASSERT_TRUE(parse_general(rt.block, rt.chunks.prop, g));
    EXPECT_EQ(g.dialog_title, title);
    EXPECT_EQ(g.expansion_path, "D:\\Out");
    EXPECT_TRUE(g.allow_recipient_path);
    EXPECT_FALSE(g.create_path);
}

TEST(SettingsChunks, NotificationCapacities) {
    round_trip rt([](block_writer& w) {
        w.write_chunk(tag_prop, general({"", "", false, false}));
        w.write_chunk(tag_ndlg, [](payload_writer& p) { return write_notification(p, true, sample_notification()); });
    });
    notification_settings n;
    ASSERT_TRUE(parse_notification(rt.block, rt.chunks.ndlg, n));
    EXPECT_EQ(n.width, 400u);
    EXPECT_EQ(n.height, 0x12345678u);
    EXPECT_EQ(n.title, "Notice");
    EXPECT_EQ(n.confirm_text, "Read this first");
    EXPECT_EQ(n.proceed_text, std::string(31, 'P')) << "40 stored, capacity 32";
    EXPECT_EQ(n.cancel_text, "Stop");
    EXPECT_EQ(n.font_name, "Arial");
    EXPECT_EQ(n.font_size, 10);
    EXPECT_EQ(n.plain_text, (bytes{'h', 'i', '\r', 'x'}));
    EXPECT_EQ(n.rich_text, (bytes{'{', '\\', 'r', 't', 'f', '1', '}'}));
}

TEST(SettingsChunks, TextStopsAtNulButSkipsAllStoredBytes) {
    round_trip rt([](block_writer& w) {
        // The title stores five bytes with a NUL in the middle. The read keeps only "ab" yet
        // advances past all five, so the path still reads as "next".
        w.write_chunk(tag_prop, general({std::string("ab\0cd", 5), "next", false, true}));
    });
    general_settings g;
    ASSERT_TRUE(parse_general(rt.block, rt.chunks.prop, g));
    EXPECT_EQ(g.dialog_title, "ab");
    EXPECT_EQ(g.expansion_path, "next");
    EXPECT_TRUE(g.create_path);
}

// Ten recipients are written, with kinds cycling 0 to 2 and recipient 0 unnamed. The body read
// keeps the first eight.
TEST(SettingsChunks, TenRecipientsKeepEight) {
    email_settings e;
    e.request_mode = email_required;
    e.send_timing = send_after;
    e.offer_copy = true;
    for (int i = 0; i < 10; ++i)
        e.recipients.push_back({std::uint16_t(i % 3), i == 0 ? "" : "Name " + std::to_string(i),
                                "user" + std::to_string(i) + "@example.org"});
    e.subject = "Unpacked";
    // The message is a blob, so its trailing zero byte survives the round trip.
    e.message = {'^', 'E', ' ', '^', 'D', 0};
    round_trip rt([&](block_writer& w) {
        w.write_chunk(tag_prop, general({"", "", false, false}));
        w.write_chunk(tag_emal, [&](payload_writer& p) { return write_email(p, true, e); });
    });

    email_settings head;
    // The head read fills mode, timing and the copy flag but leaves recipients to
    // parse_email_body.
    ASSERT_TRUE(parse_email_head(rt.block, rt.chunks.emal, head));
    EXPECT_EQ(head.request_mode, email_required);
    EXPECT_EQ(head.send_timing, send_after);
    EXPECT_TRUE(head.offer_copy);
    EXPECT_TRUE(head.recipients.empty()) << "the head read leaves the rest for sending";

    email_settings body;
    ASSERT_TRUE(parse_email_body(rt.block, rt.chunks.emal, body));
    ASSERT_EQ(body.recipients.size(), 8u);
    EXPECT_EQ(body.recipients[0].name, "") << "an empty name is valid";
    EXPECT_EQ(body.recipients[0].address, "user0@example.org");
    // Recipient 7's kind is 7 mod 3, that is 1.
    EXPECT_EQ(body.recipients[7].kind, 7 % 3);
    EXPECT_EQ(body.recipients[7].name, "Name 7");
    EXPECT_EQ(body.subject, "Unpacked");
    EXPECT_EQ(body.message, e.message);
}

TEST(SettingsChunks, PostOperations) {
    struct post_case {
        const char* why;
        post_settings in;
        bool parsed;
    };
    post_settings lines;
    lines.operation = run_commands;
    lines.command_lines = {'a', '\r', '\n', 'b', 0};
    post_settings file;
    file.operation = open_expanded_file;
    file.command_text = "readme.txt";
    post_settings unknown;
    // 7 is neither operation named above. parse_post must return false but still report the
    // operation it read.
    unknown.operation = 7;
    const post_case cases[] = {
        {"operation 2: a blob, its NUL included", lines, true},
        {"operation 0: one text", file, true},
        {"unknown operation: nothing to do", unknown, false},
    };
    for (const post_case& c : cases) {
        round_trip rt([&](block_writer& w) {
            w.write_chunk(tag_prop, general({"", "", false, false}));
            w.write_chunk(tag_post, [&](payload_writer& p) { return write_post(p, true, c.in); });
        });
        post_settings out;
        EXPECT_EQ(parse_post(rt.block, rt.chunks.post, out), c.parsed) << c.why;
        EXPECT_EQ(out.operation, c.in.operation) << c.why;
        if (c.parsed) {
            EXPECT_EQ(out.command_text, c.in.command_text) << c.why;
            EXPECT_EQ(out.command_lines, c.in.command_lines) << c.why;
        }
    }
}

TEST(SettingsChunks, DisabledPanelsAreSwitchedOff) {
    round_trip rt([](block_writer& w) {
        w.write_chunk(tag_prop, general({"", "", false, false}));
        w.write_chunk(tag_icon, [](payload_writer&) { return true; });
        // Passing false writes a one-byte payload for the panel, and each parse then returns
        // false.
        w.write_chunk(tag_ndlg, [](payload_writer& p) { return write_notification(p, false, {}); });
        w.write_chunk(tag_emal, [](payload_writer& p) { return write_email(p, false, {}); });
        w.write_chunk(tag_post, [](payload_writer& p) { return write_post(p, false, {}); });
    });
    EXPECT_EQ(rt.chunks.ndlg.length, 1u);
    EXPECT_EQ(rt.chunks.emal.length, 1u);
    notification_settings n;
    email_settings e;
    post_settings p;
    EXPECT_FALSE(parse_notification(rt.block, rt.chunks.ndlg, n));
    // The e-mail chunk's byte is directly followed by the post chunk's tag:
    // nothing of it may be read as mode or timing.
    EXPECT_FALSE(parse_email_head(rt.block, rt.chunks.emal, e));
    // The failed head read leaves request_mode at its initial 0.
    EXPECT_EQ(e.request_mode, 0);
    EXPECT_FALSE(parse_post(rt.block, rt.chunks.post, p));
}

TEST(SettingsChunks, FieldsPastTheBlockReadAsMissing) {
    // An ndlg chunk whose payload stops after three bytes, at the block's end.
    round_trip rt([](block_writer& w) {
        w.write_chunk(tag_prop, general({"", "", false, false}));
        // The payload is one byte and then a 16-bit value. Every field beyond must read as zero or
        // empty, overwriting the stale title, while parse still succeeds.
        w.write_chunk(tag_ndlg, [](payload_writer& p) {
            p.write_byte(1);
            p.write_u16(0x0102);
            return true;
        });
    });
    notification_settings n;
    n.title = "stale";
    ASSERT_TRUE(parse_notification(rt.block, rt.chunks.ndlg, n));
    EXPECT_EQ(n.width, 0u);
    EXPECT_EQ(n.height, 0u);
    EXPECT_EQ(n.title, "");
    EXPECT_EQ(n.font_size, 0);
    EXPECT_TRUE(n.plain_text.empty());
    EXPECT_TRUE(n.rich_text.empty());
}

TEST(SettingsChunks, CursorNeverPassesTheBlock) {
    // A 16-byte block: size 16 at offset 11, then 0xFF and "abc" as the only bytes after the
    // header.
    settings_block block{0, bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0xFF, 'a', 'b', 'c'}};
    chunk_cursor text(block, 12);
    // 0xFF as a one-byte text length asks for 255 bytes where 3 remain, so the text is empty and
    // the cursor moves to the block's end.
    EXPECT_EQ(text.read_text(text_capacity), "") << "length 255 with 3 bytes left";
    EXPECT_EQ(text.position(), 16u);
    // A read at the end yields 0 rather than going past the block.
    EXPECT_EQ(text.read_byte(), 0);

    chunk_cursor blob_cursor(block, 12);
    // Read as a four-byte blob length, the same bytes give 0xFF616263, which cannot fit. The blob
    // is therefore empty, and the next read gives 0.
    EXPECT_TRUE(blob_cursor.read_blob().empty()) << "length 0xFF616263 cannot fit";
    EXPECT_EQ(blob_cursor.read_u16(), 0);
}

}  // namespace
}  // namespace settings
