// The QVX5 records one by one: each reads what it writes, check values and
// which of them count, the optional parts of the archive header, system
// codes without a header, and the messages of records read wrongly or cut
// short.
#include "qvx5/format/qvx5/headers.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/stream/crc16.h"
#include "foundation/stream/memory_input.h"
#include "foundation/stream/vector_output.h"
#include "foundation/un/exception.h"
#include "tests/qvx5/record_io.h"
#include "tests/support/byte_builder.h"

namespace {

namespace qvx5 = format::qvx5;
using bytes = std::vector<std::uint8_t>;
using test_support::byte_builder;

using qvx5_test::read;
using qvx5_test::written;

// Returns the message of any un::exception the action throws, or "" when it returns normally.
// Other exception types are not caught and fail the test.
std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const un::exception& e) {
        return e.message();
    }
    return "";
}

// A file header with fixed date and next values and fork information with 5 uncompressed bytes. No
// system code is set, so later tests read it with no system header.
qvx5::item_header file_header(const std::string& name) {
    qvx5::item_header header;
    header.raw_name = name;
    header.modified_date = 0x12345678;
    header.next = 0x400;
    header.info.emplace<qvx5::fork_info>().uncompressed_size = 5;
    return header;
}

TEST(Qvx5Headers, TheArchiveHeaderReadsItsOptionalPartsInOrder) {
    qvx5::archive_header header;
    header.flags = qvx5::archive_reserved | qvx5::archive_comments | qvx5::archive_password | qvx5::archive_extra;
    header.reserved.rectangle = {1, 2, 3, 4};
    header.reserved.field_2 = 0xCAFE;
    header.comment_1 = "first comment";
    header.comment_2 = "second";
    header.password_check = {9, 8, 7};
    header.extra.resize(2);
    header.extra[1].flag = 1;
    header.extra[1].field_5 = 0xBEEF;
    header.archive_size = 5000;
    header.first_entry = 180;
    const bytes out = written(header);
    // The 100-byte fixed part plus each optional part. The 13 and 6 are the two comment texts, and
    // the 3 is the password check.
    ASSERT_EQ(out.size(), 100u + 14 + 4 + 13 + 6 + 1 + 3 + 2 + 40);
    EXPECT_EQ(out.size(), header.size());
    EXPECT_EQ(std::string(out.begin(), out.begin() + 16), "Packrite archive");

    qvx5::archive_header back;
    // read() returns the number of bytes it consumed, which must equal the whole written header.
    EXPECT_EQ(read(back, out), out.size());
    EXPECT_EQ(back.header_size, out.size()) << "every part counts when comment 1 is there";
    EXPECT_EQ(back.reserved.rectangle[3], 4);
    EXPECT_EQ(back.reserved.field_2, 0xCAFEu);
    EXPECT_EQ(back.comment_1, "first comment");
    EXPECT_EQ(back.comment_2, "second");
    EXPECT_EQ(back.password_check, (std::vector<std::uint8_t>{9, 8, 7}));
    EXPECT_TRUE(back.has_password());
    ASSERT_EQ(back.extra.size(), 2u);
    EXPECT_EQ(back.extra[1].field_5, 0xBEEF);
    EXPECT_EQ(back.archive_size, 5000u);
    EXPECT_EQ(back.first_entry, 180u);
    // The header's check value covers all of it, its own field as zeros.
    bytes zeroed = out;
    // Bytes 98 and 99 hold the check value, so zeroing them rebuilds the bytes the CRC was taken
    // over.
    zeroed[98] = zeroed[99] = 0;
    EXPECT_EQ(back.check, stream::crc16::of(zeroed.data(), zeroed.size()));
}

TEST(Qvx5Headers, TheStatedHeaderSizeLeavesOutEmptyParts) {
    // A comment part whose first comment is empty, and an extra part with
    // no records, take bytes that the header size field does not count.
    qvx5::archive_header header;
    header.flags = qvx5::archive_comments | qvx5::archive_extra;
    header.comment_2 = "only the second";
    // The 15 is the text of comment_2. The other 4 and 2 bytes are taken by the comment and extra
    // parts even though the first comment and the extra list are empty.
    EXPECT_EQ(header.size(), 100u + 4 + 15 + 2);
    // Only the 100-byte fixed part is stated, because comment 1 is empty and there are no extra
    // records.
    EXPECT_EQ(header.stated_size(), 100u);
    qvx5::archive_header back;
    // The reader still consumes the uncounted bytes, so it returns size() and not stated_size().
    EXPECT_EQ(read(back, written(header)), header.size());
    EXPECT_EQ(back.comment_2, "only the second");
}

TEST(Qvx5Headers, IdentificationVersionAndCheckAreNotCompared) {
    qvx5::archive_header header;
    bytes out = written(header);
    // Each of these changed fields is stored but not checked, so the read below still consumes all
    // 100 bytes.
    out[0] = 'X';      // identification
    out[17] = '9';     // year
    out[82] = 99;      // version
    out[98] ^= 0xFF;   // check value
    qvx5::archive_header back;
    EXPECT_EQ(read(back, out), 100u);
    // The changed first byte comes back in identification_1, which shows that the text is kept and
    // not compared.
    EXPECT_EQ(back.identification_1, "Xackrite archive");
    EXPECT_EQ(back.version, 99);
}

TEST(Qvx5Headers, AnItemHeaderReadsWhatItWrites) {
    qvx5::item_header header = file_header("na\xC3\xAFve.txt");
    header.comment_1 = "one";
    header.flags = qvx5::flag_comments | qvx5::flag_locked;
    std::get<qvx5::fork_info>(header.info).key_data = {1, 2, 3};
    const bytes out = written(header, qvx5::check_mode::computed, qvx5::check_mode::computed);
    EXPECT_EQ(out.size(), header.size());
    // The 10 is the UTF-8 name and the 3 is the key data.
    EXPECT_EQ(header.size(), 34u + 17 + 10 + 4 + 3);
    // Bytes 6 and 7 hold the header size, big-endian.
    EXPECT_EQ(out[6] << 8 | out[7], int(header.size())) << "the header size field";

    qvx5::item_header back;
    EXPECT_EQ(read(back, out), out.size()) << "system code 0: no system header";
    EXPECT_EQ(back.name.wide(), L"na\u00EFve.txt");
    EXPECT_EQ(back.comment_1, "one");
    EXPECT_EQ(back.comment_2, "");
    EXPECT_EQ(back.next, 0x400u);
    EXPECT_TRUE(back.is_file());
    EXPECT_EQ(back.fork_information().key_data, (std::vector<std::uint8_t>{1, 2, 3}));
    // Computed check mode writes a real check value, so it cannot be zero here.
    EXPECT_NE(back.check, 0);
}

// Each case gives the number of system-header bytes that follow the item header for one system
// code. Unknown code 7 reads none.
TEST(Qvx5Headers, EachSystemCodeHasItsHeaderSize) {
    struct system_case {
        const char* why;
        std::uint8_t code;
        std::function<void(qvx5::item_header&)> fill;
        std::uint64_t system_size;
    } cases[] = {
        {"none", qvx5::system_none, [](qvx5::item_header&) {}, 0},
        {"an unknown code has no header", 7, [](qvx5::item_header&) {}, 0},
        {"DOS", qvx5::system_dos, [](qvx5::item_header& h) { h.system_header.emplace<qvx5::dos_header>(); }, 4},
        {"Unix", qvx5::system_unix, [](qvx5::item_header& h) { h.system_header.emplace<qvx5::unix_header>(); }, 14},
        {"Windows", qvx5::system_windows,
         [](qvx5::item_header& h) { h.system_header.emplace<qvx5::windows_header>(); }, 32},
        {"Mac without a resource fork", qvx5::system_mac,
         [](qvx5::item_header& h) { h.system_header.emplace<qvx5::mac_header>().describe(false); }, 36},
        {"Mac with a resource fork and 2 key bytes", qvx5::system_mac,
         [](qvx5::item_header& h) {
             auto& mac = h.system_header.emplace<qvx5::mac_header>();
             mac.describe(false);
             mac.mac_flags = qvx5::mac_resource_fork;
             // The resource fork's information adds 16 bytes, including the 2 key bytes, which
             // gives 52 against 36 without it.
             mac.resource_fork.key_data = {1, 2};
         },
         52},
    };
    for (const system_case& c : cases) {
        qvx5::item_header header = file_header("f");
        header.system = c.code;
        c.fill(header);
        // written() does not count the system header in header.size(), so the expected total adds
        // system_size.
        bytes out = written(header, qvx5::check_mode::computed, qvx5::check_mode::computed);
        // A trailing byte shows that the read stops after the system header and does not take
        // everything available.
        out.push_back(0xEE);  // the fork data would start here
        qvx5::item_header back;
        EXPECT_EQ(read(back, out), header.size() + c.system_size) << c.why;
    }
}

TEST(Qvx5Headers, WindowsHeadersAcceptThreeCheckValues) {
    qvx5::windows_header header;
    header.attributes = 0x21;
    header.fields = {1, 2, 3, 4};
    // Each of the three modes must read back 32 bytes with the attributes intact.
    for (qvx5::check_mode mode : {qvx5::check_mode::computed, qvx5::check_mode::unchecked, qvx5::check_mode::alternate}) {
        const bytes out = written(header, mode);
        qvx5::windows_header back;
        EXPECT_EQ(read(back, out), 32u);
        EXPECT_EQ(back.attributes, 0x21u);
    }
    // The alternate value is not the CRC of the bytes, and any other is refused.
    bytes alternate = written(header, qvx5::check_mode::alternate);
    bytes computed = written(header, qvx5::check_mode::computed);
    EXPECT_NE(alternate, computed);
    // Flipping one bit makes the record match neither its CRC nor the alternate value, so it is
    // refused.
    alternate[3] ^= 1;
    qvx5::windows_header back;
    EXPECT_EQ(error_of([&] { read(back, alternate); }), "format::qvx5::windows_header exception: bad header CRC.");
}

TEST(Qvx5Headers, SystemHeadersWithCheckZeroAreAcceptedWhateverTheyHold) {
    qvx5::dos_header dos;
    dos.version = 1;
    // Unchecked mode stores a check of 0, so the byte changed below is still accepted.
    bytes out = written(dos, qvx5::check_mode::unchecked);
    out[1] = 0x77;
    EXPECT_EQ(read(dos, out), 4u);
    // With a computed check, the same kind of change is caught.
    out = written(dos, qvx5::check_mode::computed);
    out[1] ^= 0x10;
    EXPECT_EQ(error_of([&] { read(dos, out); }), "format::qvx5::dos_header exception: bad header CRC.");

    // (Only a record that is not all zeros has a check value other than 0.)
    qvx5::unix_header unix_header;
    unix_header.field_1 = 0755;
    out = written(unix_header, qvx5::check_mode::computed);
    // The last byte of the 14-byte Unix header is flipped.
    out[13] ^= 1;
    EXPECT_EQ(error_of([&] { read(unix_header, out); }), "format::qvx5::unix_header exception: bad header CRC.");

    qvx5::mac_header mac;
    mac.describe(true);
    mac.version = 1;
    out = written(mac, qvx5::check_mode::computed);
    out[10] ^= 1;
    EXPECT_EQ(error_of([&] { read(mac, out); }), "format::qvx5::mac_header exception: bad header CRC.");
}

TEST(Qvx5Headers, AMarkerIsAMarkerWhateverItsName) {
    qvx5::item_header marker;
    marker.raw_name = "named marker";
    marker.flags = qvx5::flag_folder;
    // system_windows would add 32 bytes for a file, but the expected size below has no system
    // header.
    marker.system = qvx5::system_windows;  // not read for a marker
    // first_child set to end_of_folder is what makes the header a marker, whatever name or system
    // code it has.
    marker.info.emplace<qvx5::folder_info>().first_child = qvx5::end_of_folder;
    const bytes out = written(marker, qvx5::check_mode::computed, qvx5::check_mode::computed);
    qvx5::item_header back;
    // The 12 is "named marker", and the 14 is the part that follows the fixed 34.
    EXPECT_EQ(read(back, out), 34u + 14 + 12);
    EXPECT_TRUE(back.is_end_of_folder());
}

TEST(Qvx5Headers, AnEmptyNameAndEmptyCommentsReadNothing) {
    qvx5::item_header header = file_header("");
    header.flags = qvx5::flag_comments;
    const bytes out = written(header, qvx5::check_mode::computed, qvx5::check_mode::computed);
    // No name bytes are written. flag_comments still adds 4 bytes with both comments empty.
    EXPECT_EQ(out.size(), 34u + 14 + 4);
    qvx5::item_header back;
    EXPECT_EQ(read(back, out), out.size());
    EXPECT_TRUE(back.name.empty());
}

TEST(Qvx5Headers, AccessorsOfTheWrongKindRaise) {
    // A default header holds neither file nor folder information, so even is_folder() throws.
    qvx5::item_header unread;
    EXPECT_EQ(error_of([&] { unread.is_folder(); }),
              "format::qvx5::item_header exception: item is not a file or a folder.");
    const qvx5::item_header file = file_header("f");
    EXPECT_EQ(error_of([&] { file.mac(); }), "format::qvx5::item_header exception: Mac header is not available.");
    EXPECT_EQ(error_of([&] { file.windows(); }),
              "format::qvx5::item_header exception: Windows header is not available.");
    EXPECT_EQ(error_of([&] { file.folder_information(); }),
              "format::qvx5::item_header exception: folder information is not available.");
    qvx5::item_header folder;
    folder.info.emplace<qvx5::folder_info>();
    EXPECT_EQ(error_of([&] { folder.fork_information(); }),
              "format::qvx5::item_header exception: fork information is not available.");

    // A Mac header that has never been described has neither form. Each describe() call then
    // leaves the other accessor unavailable.
    qvx5::mac_header mac;
    EXPECT_EQ(error_of([&] { mac.file_information(); }),
              "format::qvx5::mac_header exception: must have a file or a folder.");
    mac.describe(true);
    EXPECT_EQ(error_of([&] { mac.file_information(); }),
              "format::qvx5::mac_header exception: file information not available.");
    mac.describe(false);
    EXPECT_EQ(error_of([&] { mac.folder_information(); }),
              "format::qvx5::mac_header exception: folder information not available.");
}

TEST(Qvx5Headers, RecordsCutShortAreRefused) {
    struct short_case {
        const char* why;
        bytes input;
        std::function<void(stream::input&)> read;
        const char* error;
    } cases[] = {
        {"an item header's fixed part", byte_builder().u32be(0xA5A5A5A5).u16be(0).bytes,
         [](stream::input& in) { qvx5::item_header().read(in, true); },
         "format::qvx5::item_header exception: input stream is too short."},
        {"fork information's key data", byte_builder().u32be(1).u32be(1).u16be(0).u8(4).u8(0).u8(0).u8(0).u8(9).bytes,
         [](stream::input& in) { qvx5::fork_info().read(in, true); },
         "format::qvx5::fork_info exception: input stream is too short."},
        {"a name", byte_builder().text("\xA5\xA5\xA5\xA5").u8(0).u8(0).u16be(0).u16be(0).u32be(0).u32be(0).u32be(0)
                       .u32be(0).u32be(0).u16be(10).u16be(0).u32be(0).u32be(0).u16be(0).u8(0).u8(0).u8(0).u8(0)
                       .text("short").bytes,
         [](stream::input& in) { qvx5::item_header().read(in, true); },
         "format::header exception: input stream is too short."},
        {"a type code", byte_builder().text("TEX").bytes,
         [](stream::input& in) { format::data::os_type().read(in, true); },
         "format::data::os_type exception: stream is too short."},
        {"an archive header", bytes(99, 0), [](stream::input& in) { qvx5::archive_header().read(in, true); },
         "format::qvx5::archive_header exception: input stream is too short."},
    };
    for (const short_case& c : cases) {
        stream::memory_input in(c.input);
        // Each error text begins with the name of the class that raised it, so the expected
        // strings also show which reader failed.
        EXPECT_EQ(error_of([&] { c.read(in); }), c.error) << c.why;
    }
}

}  // namespace
