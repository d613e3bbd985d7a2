// QVX5 records byte for byte: docs/qvx5.md's example (what our writer makes
// of a folder holding one file, and what the reader makes of those bytes),
// the archive header with every optional part, and the Mac, DOS and Unix
// headers. The expected bytes are written out field by field from the
// format's tables, and their check values were computed apart from our code
// (a few lines of Python's CRC-16/ARC), so a field our writer and reader
// both misplace, or a check both compute wrongly, shows here.
#include <gtest/gtest.h>

#include "qvx5/format/qvx5/headers.h"
#include "tests/qvx5/extraction.h"
#include "tests/qvx5/record_io.h"
#include "tests/support/byte_builder.h"

namespace {

using namespace qvx5_test;
using test_support::byte_builder;
namespace qvx5 = format::qvx5;

// Both timestamp fields of the "docs" and "a.txt" records hold this value, so plain_item and
// windows_item in the test below must be given it to make the same bytes.
constexpr std::uint32_t example_date = 0xDC661B40;  // 2021-03-04 05:06:08

// The example as the page lists it, field by field.
bytes documented_example() {
    // The 82 bytes of identification text and the four bytes after it end where the header fields
    // begin; offsets in the comments below count from the start of this buffer.
    byte_builder b;
    b.text("Packrite archive").text("2001");
    b.text(" Varrow Packrite archive, fixed identification text, rev 5").u8(0x0D).u8(0x0A).u8(0x1A).u8(0);
    // Version 5, flags 0, archive size 287 (the whole buffer), first entry at 100, count 2, header
    // size 100 and its check: 82 + 18 field bytes end at 100, where "docs" starts.
    b.u8(5).u8(0).u32be(287).u32be(100).u16be(2).u32be(100).u16be(0xA833);
    // "docs" at 100
    b.u32be(0xA5A5A5A5).u8(0).u8(0).u16be(52).u16be(0x0040).u32be(example_date).u32be(example_date);
    b.u32be(0).u32be(0).u32be(0).u16be(4).u16be(0x7CB9);
    // Holds 152, where the next record, "a.txt", starts; the name's 4 bytes match the length field
    // just before.
    b.u32be(152).u32be(0).u32be(0).u16be(0).text("docs");
    // "a.txt" at 152, its Windows header and its data
    b.u32be(0xA5A5A5A5).u8(3).u8(0).u16be(53).u16be(0).u32be(example_date).u32be(example_date);
    // 239 is where the end-of-folder marker starts: 152 + 53 record bytes + 32 Windows header
    // bytes + 2 data bytes.
    b.u32be(0).u32be(239).u32be(0).u16be(5).u16be(0xFA54);
    // Both 2s equal the length of "hi", the data that follows the Windows header.
    b.u32be(2).u32be(2).u16be(0xEEEF).u8(0).u8(0).u8(0).u8(0).text("a.txt");
    // The Windows header is 32 bytes; its 0x20 is the attribute value the test below passes to
    // windows_item.
    b.u8(0).u8(0).u16be(0x6AAB).u32be(0x20).u32be(0).u32be(0).u32be(0).u32be(0).u32be(0).u32be(0);
    b.text("hi");
    // the end-of-folder marker at 239
    b.u32be(0xA5A5A5A5).u8(0).u8(0).u16be(48).u16be(0x0040).u32be(0).u32be(0);
    // The marker's record ends at 239 + 48 = 287, the archive size written in the header.
    b.u32be(0).u32be(0).u32be(0).u16be(0).u16be(0x58F0);
    b.u32be(0xFFFFFFFF).u32be(0).u32be(0).u16be(0);
    return b.bytes;
}

TEST(Qvx5Layout, TheDocumentedExample) {
    writer::item docs = plain_item("docs", example_date);
    const bytes made = qvx5_maker()
                           .folder(std::move(docs))
                           .file(windows_item("a.txt", 0x20, example_date), "hi")
                           .end()
                           .finish();
    const bytes expected = documented_example();
    // 287 is also the archive size stored in the header, so a slip in the expected bytes
    // themselves fails here before the writer is compared.
    ASSERT_EQ(expected.size(), 287u);
    ASSERT_EQ(made.size(), expected.size());
    // Comparing offset by offset reports every differing byte with its position, not just that the
    // buffers differ.
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i], expected[i]) << "offset " << i;

    // Extraction runs on the documented bytes rather than on `made`, so the reader is tested on
    // them directly; the test expects an empty result before reading the file back.
    ASSERT_EQ(extract(expected, "example"), "");
    // The file is opened under docs, so "hi" here shows the reader placed a.txt inside the folder
    // record.
    EXPECT_EQ(read_back(test_folder("example"), "docs/a.txt"), "hi");
}

// Reads the record strictly from exactly these bytes.
template <class Record>
void read_all(Record& record, const bytes& from) {
    // read returns how many bytes it consumed; requiring all of them catches a reader that stops
    // early or leaves a trailing part unread.
    EXPECT_EQ(read(record, from), from.size());
}

void expect_same_bytes(const bytes& made, const bytes& expected, const char* what) {
    // ASSERT_EQ returns only from this helper, so a size mismatch skips the byte loop and its
    // reads past the shorter buffer, while the calling test goes on.
    ASSERT_EQ(made.size(), expected.size()) << what;
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i], expected[i]) << what << ", offset " << i;
}

TEST(Qvx5Layout, TheArchiveHeaderWithEveryOptionalPart) {
    qvx5::archive_header header;
    // These four flags together make 0xF0, the flags byte expected below and read back.
    header.flags = qvx5::archive_reserved | qvx5::archive_comments | qvx5::archive_password | qvx5::archive_extra;
    header.archive_size = 5000;
    header.first_entry = 158;
    header.count = 3;
    header.reserved.rectangle = {1, 2, 3, 4};
    header.reserved.field_1 = 0x0506;
    header.reserved.field_2 = 0xCAFEBABE;
    header.comment_1 = "first";
    header.comment_2 = "second!";
    header.password_check = {9, 8, 7, 6, 5};
    qvx5::archive_header::extra_record& record = header.extra.emplace_back();
    record.field_1 = 0x01020304;
    record.rectangle = {5, 6, 7, 8};
    record.flag = 1;
    record.field_2 = 0x22;
    record.field_3 = 0x3333;
    record.field_4 = 0x4444;
    record.field_5 = 0xBEEF;

    byte_builder b;
    b.text("Packrite archive").text("2001");
    b.text(" Varrow Packrite archive, fixed identification text, rev 5").u8(0x0D).u8(0x0A).u8(0x1A).u8(0);
    b.u8(5).u8(0xF0).u32be(5000).u32be(158).u16be(3);
    b.u32be(158);     // header size: 100 + 14 + (4 + 5 + 7) + (1 + 5) + (2 + 20)
    b.u16be(0xA239);  // check value
    b.u16be(1).u16be(2).u16be(3).u16be(4).u16be(0x0506).u32be(0xCAFEBABE);  // flag 10: reserved block
    b.u16be(5).u16be(7);                                                   // flag 20: comment lengths
    b.u8(5).u8(9).u8(8).u8(7).u8(6).u8(5);                                 // flag 80: password check data
    b.u16be(1).u32be(0x01020304).u16be(5).u16be(6).u16be(7).u16be(8);      // flag 40: one record
    b.u8(1).u8(0x22).u16be(0x3333).u16be(0x4444).u16be(0xBEEF);
    b.text("first").text("second!");  // flag 20: the comments, last
    // header_size and check are never set on `header`, so matching these bytes shows the writer
    // computes 158 and 0xA239 itself; the parts must follow the order built here, with the comment
    // text after the extra record rather than beside its lengths.
    expect_same_bytes(written(header), b.bytes, "archive header");

    qvx5::archive_header back;
    read_all(back, b.bytes);
    EXPECT_EQ(back.flags, 0xF0);
    EXPECT_EQ(back.archive_size, 5000u);
    EXPECT_EQ(back.first_entry, 158u);
    // header_size is only read back, and equals first_entry here because the first entry follows
    // the header directly.
    EXPECT_EQ(back.header_size, 158u);
    EXPECT_EQ(back.check, 0xA239);
    EXPECT_EQ(back.reserved.rectangle, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(back.reserved.field_2, 0xCAFEBABEu);
    EXPECT_EQ(back.comment_1, "first");
    EXPECT_EQ(back.comment_2, "second!");
    EXPECT_EQ(back.password_check, (std::vector<std::uint8_t>{9, 8, 7, 6, 5}));
    ASSERT_EQ(back.extra.size(), 1u);
    EXPECT_EQ(back.extra[0].field_1, 0x01020304u);
    EXPECT_EQ(back.extra[0].rectangle[3], 8);
    EXPECT_EQ(back.extra[0].flag, 1);
    EXPECT_EQ(back.extra[0].field_5, 0xBEEF);
}

TEST(Qvx5Layout, MacHeadersOfAFileWithAResourceForkAndOfAFolder) {
    qvx5::mac_header file;
    // describe picks the file layout before file_information() is used; each object read back gets
    // the same choice first, since read_all fills whichever layout the object was given.
    file.describe(false);
    file.version = 2;
    file.mac_flags = qvx5::mac_resource_fork;
    qvx5::mac_file_information& info = file.file_information();
    info.finder.type.text = "TEXT";
    info.finder.creator.text = "ttxt";
    info.finder.flags = 0x0100;
    info.finder.location_v = 20;
    info.finder.location_h = 30;
    info.extended = {0x0A0B, 0x0C0D, 0x01020304};
    file.resource_fork.uncompressed_size = 1000;
    file.resource_fork.compressed_size = 600;
    file.resource_fork.check = 0x1234;
    file.resource_fork.method = qvx5::method_quorvel;
    file.resource_fork.encryption = qvx5::encryption_password;
    file.resource_fork.key_data = {0xAA, 0xBB};
    byte_builder f;
    f.u8(2).u8(0x01).u16be(0x09C9);                                      // version, a resource fork, check
    f.text("TEXT").text("ttxt").u16be(0x0100).u16be(20).u16be(30).u16be(0);  // FInfo, 2 bytes skipped
    f.u32be(0).u32be(0).u16be(0x0A0B).u16be(0x0C0D).u32be(0x01020304);       // FXInfo, 8 bytes skipped
    f.u32be(1000).u32be(600).u16be(0x1234).u8(2).u8(0).u8(15).u8(5).u8(0xAA).u8(0xBB);  // the resource fork
    // check_mode::computed makes the writer place its own check, so 0x09C9 in the expected bytes
    // tests that computation; the byte 15 is method_quorvel, and key_data's two bytes come last.
    expect_same_bytes(written(file, qvx5::check_mode::computed), f.bytes, "Mac header of a file");

    qvx5::mac_header file_back;
    file_back.describe(false);
    read_all(file_back, f.bytes);
    EXPECT_EQ(file_back.file_information().finder.type.text, "TEXT");
    EXPECT_EQ(file_back.file_information().finder.creator.text, "ttxt");
    EXPECT_EQ(file_back.file_information().finder.location_h, 30);
    EXPECT_EQ(file_back.file_information().extended.field_3, 0x01020304u);
    ASSERT_TRUE(file_back.has_resource_fork());
    EXPECT_EQ(file_back.resource_fork.compressed_size, 600u);
    EXPECT_EQ(file_back.resource_fork.key_data, (std::vector<std::uint8_t>{0xAA, 0xBB}));

    qvx5::mac_header folder;
    folder.describe(true);
    folder.version = 1;
    qvx5::mac_folder_information& place = folder.folder_information();
    place.finder.window = {10, 20, 300, 400};
    place.finder.flags = 0x0400;
    place.finder.location_v = 5;
    place.finder.location_h = 6;
    place.extended = {7, 8, 9, 10, 0x11223344};
    byte_builder d;
    // Version 1 and no fork flag: a folder's header ends after DXInfo, with no resource fork
    // fields.
    d.u8(1).u8(0).u16be(0xB6D8);                                                      // version, no fork, check
    d.u16be(10).u16be(20).u16be(300).u16be(400).u16be(0x0400).u16be(5).u16be(6).u16be(0);  // DInfo
    // The five extended values land with four zero bytes after the first two, so scroll_h reads
    // back as 8 and field_3 as 0x11223344.
    d.u16be(7).u16be(8).u32be(0).u16be(9).u16be(10).u32be(0x11223344);                     // DXInfo
    expect_same_bytes(written(folder, qvx5::check_mode::computed), d.bytes, "Mac header of a folder");

    qvx5::mac_header folder_back;
    folder_back.describe(true);
    read_all(folder_back, d.bytes);
    EXPECT_EQ(folder_back.folder_information().finder.window[3], 400);
    EXPECT_EQ(folder_back.folder_information().extended.scroll_h, 8);
    EXPECT_EQ(folder_back.folder_information().extended.field_3, 0x11223344u);
    EXPECT_FALSE(folder_back.has_resource_fork());
}

TEST(Qvx5Layout, TheDosHeader) {
    qvx5::dos_header dos;
    dos.version = 1;
    dos.field_1 = 0x42;
    // Four bytes: version, field_1, then the computed check.
    const bytes expected = byte_builder().u8(1).u8(0x42).u16be(0xE8A1).bytes;
    expect_same_bytes(written(dos, qvx5::check_mode::computed), expected, "DOS header");
    qvx5::dos_header back;
    read_all(back, expected);
    EXPECT_EQ(back.field_1, 0x42);
}

TEST(Qvx5Layout, TheUnixHeader) {
    qvx5::unix_header unix_header;
    unix_header.version = 3;
    // 0755 is an octal literal, 493, written as a 32-bit big-endian field.
    unix_header.field_1 = 0755;
    unix_header.field_2 = 1000;
    unix_header.field_3 = 0x0102;
    const bytes expected =
        byte_builder().u8(3).u8(0).u16be(0xE0FF).u32be(0755).u32be(1000).u16be(0x0102).bytes;  // 1 byte skipped
    expect_same_bytes(written(unix_header, qvx5::check_mode::computed), expected, "Unix header");
    qvx5::unix_header back;
    read_all(back, expected);
    EXPECT_EQ(back.field_1, 0755u);
    EXPECT_EQ(back.field_2, 1000u);
    EXPECT_EQ(back.field_3, 0x0102);
}

}  // namespace
