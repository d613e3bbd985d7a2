// ZIP headers, names, times, the cipher and the entry-name safety rule. These
// run in both builds: under Wine they check the conversions against the
// Windows runtime (code page, mktime).
#include <gtest/gtest.h>

#include <ctime>

#include "foundation/stream/crc32.h"
#include "foundation/stream/memory_input.h"
#include "foundation/un/exception.h"
#include "tests/support/byte_builder.h"
#include "tests/support/pe_image.h"
#include "zip/format/zip/archive.h"
#include "zip/format/zip/encryption_header.h"
#include "zip/format/zip/headers.h"
#include "zip/format/zip/traditional_cipher.h"

namespace {

using namespace format::zip;
using test_support::byte_builder;

// Builds the 22-byte fixed part of an end-of-central-directory record for one entry whose
// directory is 46 bytes at offset 0; the length field announces `comment_length` bytes, but
// callers append the comment text themselves.
byte_builder end_record(std::uint16_t comment_length) {
    byte_builder b;
    b.text("PK\x05\x06").u16le(0).u16le(0).u16le(1).u16le(1).u32le(46).u32le(0).u16le(comment_length);
    return b;
}

// The same memory input is passed for both arguments; the result is the record's offset from the
// start, or stream::unknown when none is found.
std::uint64_t locate(const std::vector<std::uint8_t>& bytes) {
    stream::memory_input in(bytes);
    return end_header::locate(in, in);
}

TEST(EndHeader, LocateFindsTheLastRecord) {
    std::vector<std::uint8_t> prefix(500, 'x');
    {
        auto bytes = prefix;
        auto rec = end_record(0).bytes;
        bytes.insert(bytes.end(), rec.begin(), rec.end());
        EXPECT_EQ(locate(bytes), 500u) << "no comment";
    }
    {
        auto bytes = prefix;
        auto rec = end_record(100).text(std::string(100, 'c')).bytes;
        bytes.insert(bytes.end(), rec.begin(), rec.end());
        // 500 prefix bytes + 22 fixed + 100 comment make 622 bytes, so 622 − 122 = 500: the record
        // still starts right after the prefix.
        EXPECT_EQ(locate(bytes), bytes.size() - 122) << "100-byte comment";
    }
    {
        // A signature inside the comment, after the real record, wins.
        auto bytes = prefix;
        auto rec = end_record(40).text(std::string(10, 'c')).text("PK\x05\x06").text(std::string(26, 'c')).bytes;
        bytes.insert(bytes.end(), rec.begin(), rec.end());
        // The fake signature sits 10 bytes into the comment, at 500 + 22 + 10 = 532; the comment
        // length of 40 (10 + 4 + 26) reaches exactly to the end of the data.
        EXPECT_EQ(locate(bytes), 500u + 22 + 10);
    }
    // 21 bytes is one short of the 22-byte fixed record, so no record can fit.
    EXPECT_EQ(locate(std::vector<std::uint8_t>(21, 0)), stream::unknown) << "shorter than a record";
    // 70000 zero bytes hold no signature and exceed any record plus its longest comment, since the
    // comment length is a 16-bit field.
    EXPECT_EQ(locate(std::vector<std::uint8_t>(70000, 0)), stream::unknown) << "no record";
}

// A signed SEA: program, archive, then a signature longer than the window
// the search covers. The search starts where the security directory says
// the signature starts; an unsigned program keeps the plain search.
TEST(EndHeader, LocateStopsWhereASignatureStarts) {
    // The 80000-byte signature is longer than 22 bytes plus the longest 16-bit comment, so a
    // search from the end of the data cannot reach the record.
    constexpr std::uint32_t program = 4096, signature = 80000;
    auto bytes = test_support::pe_image(0, 0, program);
    const auto rec = end_record(0).bytes;
    bytes.insert(bytes.end(), rec.begin(), rec.end());
    // Taken just after the record is appended, this is where the archive ends and where the
    // appended signature bytes begin.
    const std::uint32_t archive_end = std::uint32_t(bytes.size());
    bytes.resize(archive_end + signature, 's');
    EXPECT_EQ(locate(bytes), stream::unknown) << "unsigned: the record lies outside the window";

    // The image is built again with the archive end and signature length filled in; the program
    // size is unchanged, so copying it over the start moves nothing else.
    auto head = test_support::pe_image(archive_end, signature, program);
    std::copy(head.begin(), head.end(), bytes.begin());
    // The record begins right after the 4096-byte program image, because the archive follows it
    // directly.
    EXPECT_EQ(locate(bytes), program) << "signed";

    auto commented = test_support::pe_image(0, 0, program);
    // A 5-byte comment moves the archive end by 5; the header is then rebuilt with that end, so
    // the search still starts where the signature starts.
    const auto with_comment = end_record(5).text("hello").bytes;
    commented.insert(commented.end(), with_comment.begin(), with_comment.end());
    const std::uint32_t end = std::uint32_t(commented.size());
    commented.resize(end + signature, 's');
    head = test_support::pe_image(end, signature, program);
    std::copy(head.begin(), head.end(), commented.begin());
    EXPECT_EQ(locate(commented), program) << "signed, the archive with a comment";
}

TEST(EndHeader, ReadsItsFieldsAndComment) {
    auto bytes = end_record(3).text("abc").bytes;
    stream::memory_input in(bytes);
    end_header h;
    // 22 fixed bytes plus the 3 comment bytes give 25.
    EXPECT_EQ(h.read(in, true), 25u);
    EXPECT_EQ(h.total_entries, 1);
    EXPECT_EQ(h.directory_size, 46u);
    EXPECT_EQ(std::string(h.comment.begin(), h.comment.end()), "abc");
}

// The time 0x6000 is 12:00:00 (hours in bits 11–15: 0x6000 >> 11 = 12) and the date 0x2821 is
// 2000-01-01 (year 0x2821 >> 9 = 20, plus 1980; month 1; day 1); sizes are 5 and the extra field
// is the two bytes 0xCAFE.
byte_builder local_record(const std::string& name, std::uint16_t version, std::uint16_t method) {
    byte_builder b;
    b.text("PK\x03\x04").u16le(version).u16le(0).u16le(method).u16le(0x6000).u16le(0x2821);
    b.u32le(0x12345678).u32le(5).u32le(5).u16le(std::uint16_t(name.size())).u16le(2).text(name).u16le(0xCAFE);
    return b;
}

local_header read_local(const std::string& name, std::uint16_t version = 20, std::uint16_t method = 8) {
    auto bytes = local_record(name, version, method).bytes;
    stream::memory_input in(bytes);
    local_header h;
    // 30 fixed bytes, then the name, then the 2-byte extra field.
    EXPECT_EQ(h.read(in, true), 30 + name.size() + 2);
    return h;
}

// Writers on Windows separate with backslashes: both are separators.
TEST(LocalHeader, NamesSplitAtSlashAndBackslash) {
    // A trailing separator makes the entry a folder and leaves no empty last component.
    local_header docs = read_local("docs/");
    ASSERT_EQ(docs.name.size(), 1u);
    EXPECT_EQ(docs.name.last().wide(), L"docs");
    EXPECT_TRUE(docs.folder);

    local_header file = read_local("docs/a.txt");
    ASSERT_EQ(file.name.size(), 2u);
    EXPECT_EQ(file.name.last().wide(), L"a.txt");
    EXPECT_FALSE(file.folder);

    local_header back = read_local("a\\b.txt");
    ASSERT_EQ(back.name.size(), 2u);
    EXPECT_EQ(back.name.last().wide(), L"b.txt");

    // The trailing backslash marks a folder just as a trailing slash does, leaving two components.
    local_header folder = read_local("a\\b\\");
    EXPECT_EQ(folder.name.size(), 2u);
    EXPECT_TRUE(folder.folder);
}

TEST(LocalHeader, NameBytesAboveAsciiRoundTrip) {
    const std::string name = "caf\x82.txt";  // e-acute in the OEM code page 437
    local_header h = read_local(name);
    EXPECT_EQ(h.name.last().wide(), L"caf\u00e9.txt");
    // narrow() gives back the stored bytes unchanged, so the code-page conversion is undone
    // exactly.
    EXPECT_EQ(h.name.last().narrow(), name);
}

// The name the archive means: each row is how one kind of writer marks (or
// fails to mark) a UTF-8 name.
TEST(CentralHeader, NamesDecodeAsTheirWriterMeantThem) {
    const std::string utf8_cafe = "caf\xc3\xa9.txt";
    const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt";
    // An Info-ZIP Unicode path field: version 1, CRC-32 of the stored name,
    // then the UTF-8 name.
    auto unicode_field = [](const std::string& stored, const std::string& name, std::uint32_t crc_change = 0) {
        byte_builder f;
        // Header id 0x7075; its size is 1 version byte plus the 4-byte CRC plus the name.
        f.u16le(0x7075).u16le(std::uint16_t(5 + name.size())).u8(1);
        // A nonzero crc_change makes the CRC disagree with the stored name, which is how the
        // outdated case is built.
        f.u32le(stream::crc32::of(stored.data(), stored.size()) ^ crc_change).text(name);
        return f.bytes;
    };
    struct name_case {
        const char* reason;
        // The high byte is the host system (0x00 DOS, 0x03 Unix) and the low byte the writer's
        // version; flag 0x0800 declares the name as UTF-8.
        std::uint16_t made_by;
        std::uint16_t flags;
        std::string stored;
        std::vector<std::uint8_t> extra;
        std::wstring expected;
    } cases[] = {
        {"flagged UTF-8", 0x0014, 0x0800, utf8_cafe, {}, L"caf\u00e9.txt"},
        {"unflagged from Unix, well-formed UTF-8", 0x031E, 0, utf8_cafe, {}, L"caf\u00e9.txt"},
        {"unflagged from Unix, not UTF-8: the OEM page", 0x031E, 0, "caf\x82.txt", {}, L"caf\u00e9.txt"},
        {"unflagged from DOS: the OEM page", 0x0014, 0, utf8_cafe, {}, L"caf\u251c\u2310.txt"},
        {"a matching Unicode path field wins", 0x0014, 0, "???.txt", unicode_field("???.txt", japanese),
         L"\u65e5\u672c\u8a9e.txt"},
        {"an outdated Unicode path field is ignored", 0x0014, 0, "old.txt", unicode_field("old.txt", japanese, 1),
         L"old.txt"},
    };
    for (const auto& c : cases) {
        byte_builder b;
        // Writes the 46-byte fixed central header: version needed 20, method 8, zero time, CRC and
        // sizes, then the name and extra lengths.
        b.text("PK\x01\x02").u16le(c.made_by).u16le(20).u16le(c.flags).u16le(8).u16le(0).u16le(0);
        b.u32le(0).u32le(0).u32le(0).u16le(std::uint16_t(c.stored.size())).u16le(std::uint16_t(c.extra.size())).u16le(0);
        // Disk number, internal attributes, external attributes and local header offset are all
        // zero; the name comes last.
        b.u16le(0).u16le(0).u32le(0).u32le(0).text(c.stored);
        b.bytes.insert(b.bytes.end(), c.extra.begin(), c.extra.end());
        stream::memory_input in(b.bytes);
        central_header h;
        h.read(in, true);
        ASSERT_EQ(h.name.size(), 1u) << c.reason;
        EXPECT_EQ(h.name.last().wide(), c.expected) << c.reason;
    }

    // A local header decodes as its central directory entry says.
    auto bytes = local_record(utf8_cafe, 20, 8).bytes;
    stream::memory_input in(bytes);
    local_header local;
    // Set before read: the local header alone carries no host byte, so the Unix rule, that
    // well-formed UTF-8 decodes as UTF-8, must come from outside; read as DOS, the name would come
    // out as the box-drawing characters of the DOS row.
    local.assume_unix_host(true);
    local.read(in, true);
    EXPECT_EQ(local.name.last().wide(), L"caf\u00e9.txt");
}

TEST(LocalHeader, ValidityByMethodAndVersion) {
    struct validity_case {
        std::uint16_t method, version;
        bool valid;
    } cases[] = {{0, 10, true}, {6, 20, true}, {8, 20, true}, {7, 20, false},
                 {8, 45, false}, {0xFFFF, 20, true} /* -1 as signed */,
                 {14, 63, true} /* LZMA needs 6.3 */, {14, 64, false}, {8, 63, false} /* 6.3 is LZMA's alone */,
                 // Deflate64 needs 2.1, BZip2 4.6; more is not explained.
                 {9, 21, true}, {9, 45, false}, {12, 46, true}, {12, 47, false}, {13, 20, false}, {15, 20, false}};
    for (const auto& c : cases)
        EXPECT_EQ(read_local("x", c.version, c.method).is_valid(), c.valid) << c.method << " " << c.version;
}

TEST(LocalHeader, StrictReadRefusesAWrongSignature) {
    auto bytes = local_record("x", 20, 8).bytes;
    // Changes the signature to PK\x03\x05, so a strict read must throw; the exact message text is
    // compared.
    bytes[3] = 5;
    stream::memory_input in(bytes);
    local_header h;
    try {
        h.read(in, true);
        FAIL();
    } catch (const format::exception& e) {
        EXPECT_EQ(e.message(), "format::zip::local_header exception: bad header artfact.");
    }
}

TEST(LocalHeader, DosTimeIsLocalTime) {
    local_header h = read_local("x");  // 2000-01-01 12:00:00
    // ticks() is read as 100 ns units since 1601: dividing by 10^7 gives seconds, and 11644473600
    // is the number of seconds from 1601 to 1970.
    const std::time_t seconds = std::time_t(h.modified.ticks() / 10000000 - 11644473600ull);
    // localtime undoes the conversion only if the DOS fields were read as local time, so 12:00
    // must come back whatever the time zone.
    const std::tm* t = std::localtime(&seconds);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tm_year, 100);
    EXPECT_EQ(t->tm_mon, 0);
    EXPECT_EQ(t->tm_mday, 1);
    EXPECT_EQ(t->tm_hour, 12);
    EXPECT_EQ(t->tm_min, 0);
    EXPECT_EQ(t->tm_sec, 0);
    // 0x60 is the high byte of the stored time 0x6000.
    EXPECT_EQ(h.time_check, 0x60);
}

TEST(ExtendedHeader, SignatureIsRequiredWhenStrict) {
    // Signature, then CRC 1, compressed size 2, uncompressed size 3: 16 bytes in all; the unsigned
    // copy is also 16 bytes but begins with a plain number.
    auto with = byte_builder().text("PK\x07\x08").u32le(1).u32le(2).u32le(3).bytes;
    auto without = byte_builder().u32le(1).u32le(2).u32le(3).u32le(4).bytes;
    extended_header h;
    stream::memory_input good(with);
    EXPECT_EQ(h.read(good, true), 16u);
    EXPECT_EQ(h.crc, 1u);
    EXPECT_EQ(h.uncompressed_size, 3u);
    stream::memory_input bad(without);
    try {
        h.read(bad, true);
        FAIL();
    } catch (const format::exception& e) {
        EXPECT_EQ(e.message(), "format::zip::extended_header exception: bad header artfact.");
    }
}

TEST(Cipher, DecryptUndoesEncryptAndChecksThePassword) {
    traditional_cipher writer;
    writer.set_password("secret");
    writer.init_keys();
    // An encryption header whose last byte is the check byte 0xAB, then data.
    std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xAB, 'd', 'a', 't', 'a'};
    const std::vector<std::uint8_t> plain = bytes;
    // Encrypts in place and moves the writer's keys along, so each reader below starts from its
    // own fresh keys.
    writer.encrypt(bytes.data(), bytes.size());
    EXPECT_NE(bytes, plain);

    for (const char* password : {"secret", "wrong"}) {
        traditional_cipher reader;
        reader.set_password(password);
        reader.init_keys();
        // The header decrypts its 12 bytes with the reader's cipher, advancing its key state, so
        // the data after it must be decrypted only after the header read.
        encryption_header header(reader);
        header.expect(0xAB);
        stream::memory_input in(bytes);
        if (std::string(password) == "secret") {
            // The header is consumed whole: 12 bytes, the last of which must decrypt to the
            // expected check byte 0xAB.
            EXPECT_EQ(header.read(in, true), 12u);
            std::vector<std::uint8_t> rest(4);
            in.read(rest.data(), 4);
            reader.decrypt(rest.data(), rest.size());
            EXPECT_EQ(std::string(rest.begin(), rest.end()), "data");
        } else {
            // Under the wrong password the check byte comes out differently, and the header read
            // raises instead of returning.
            try {
                header.read(in, true);
                ADD_FAILURE() << "wrong password accepted";
            } catch (const format::exception& e) {
                EXPECT_EQ(e.message(), "format::zip::encryption_header exception: bad password.");
            }
        }
    }
}

}  // namespace
