// The reader against archives made by the real ZIP writers (see
// tests/fixtures/make_fixtures.py): each must extract byte for byte, with its
// modification times, or fail with the one clear error the case names. Then
// the shapes a self-extractor meets: a stub and settings block in front,
// offsets counted from the file's start, a wrong password, damage, odd end
// records, and names that try to leave the destination.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "foundation/un/exception.h"
#include "foundation/yo/item.h"
#include "settings/block.h"
#include "settings/chunks.h"
#include "tests/support/file_bytes.h"
#include "tests/support/host/real_zip.h"
#include "zip/format/zip/archive.h"
#include "zip/format/zip/traditional_cipher.h"

namespace fs = std::filesystem;

namespace {

const fs::path fixtures = TOLVEX_FIXTURES;
const fs::path scratch = fs::path(TOLVEX_BINARY_DIR) / "tests/zip/scratch";

std::vector<std::uint8_t> read_file(const fs::path& p) {
    return test_support::file_bytes(p);
}

void write_file(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

yo::path to_path(const fs::path& p) { return yo::path(any::string::from_system(p.string())); }

// Answers the reader's questions like a user would, and remembers them.
class test_handler : public format::handler {
public:
    std::string answer;
    int password_calls = 0;
    std::vector<std::string> skip;  // last components to refuse
    std::vector<std::uint64_t> positions;
    std::vector<std::string> notices;

    bool file(yo::file& item) override {
        return std::find(skip.begin(), skip.end(), item.path().last().system()) == skip.end();
    }
    void password(std::string& text) override {
        ++password_calls;
        text = answer;
    }
    void progress(std::uint64_t position) override { positions.push_back(position); }
    void notice(const std::string& text) override { notices.push_back(text); }
};

struct outcome {
    std::string error;  // the message the stub would show; empty on success
    std::uint64_t position_after = 0;
};

outcome extract(const fs::path& archive, const fs::path& destination, test_handler& handler,
                std::uint64_t start = 0) {
    fs::remove_all(destination);
    fs::create_directories(destination);
    yo::file source(to_path(archive));
    source.data().open();
    source.data().set_position(start);
    format::zip::archive reader(source);
    reader.set_handler(handler);
    yo::directory target(to_path(destination));
    outcome result;
    try {
        reader.extract_all(target);
    } catch (const un::exception& e) {
        result.error = e.message();
    }
    result.position_after = source.data().position();
    source.data().close(false);
    return result;
}

outcome extract(const fs::path& archive, const fs::path& destination, const std::string& password = "",
                std::uint64_t start = 0) {
    test_handler handler;
    handler.answer = password;
    return extract(archive, destination, handler, start);
}

std::time_t mtime(const fs::path& p) {
    struct stat s {};
    stat(p.c_str(), &s);
    return s.st_mtime;
}

// Every file and folder of `expected` is in `actual` with the same bytes and
// (files, unless the source tree's times were never made to fit DOS times)
// the same modification time, and nothing else is.
void expect_same_tree(const fs::path& expected, const fs::path& actual, const std::string& label,
                      bool times = true) {
    std::map<std::string, bool> want, got;
    for (const auto& e : fs::recursive_directory_iterator(expected))
        want[fs::relative(e.path(), expected).string()] = e.is_directory();
    for (const auto& e : fs::recursive_directory_iterator(actual))
        got[fs::relative(e.path(), actual).string()] = e.is_directory();
    EXPECT_EQ(got, want) << label;
    for (const auto& [name, is_dir] : want) {
        if (is_dir || !got.count(name))
            continue;
        EXPECT_TRUE(read_file(expected / name) == read_file(actual / name)) << label << ": " << name;
        if (times) {
            EXPECT_EQ(mtime(actual / name), mtime(expected / name)) << label << ": time of " << name;
        }
    }
}

TEST(Producers, EveryWriterExtractsToTheSourceTree) {
    struct producer_case {
        const char* archive;
        const char* password;
    } cases[] = {
        {"infozip_stored.zip", ""},         {"infozip_deflated.zip", ""},
        {"infozip_encrypted.zip", "secret"}, {"infozip_stream.zip", ""},
        {"infozip_stream_encrypted.zip", "secret"}, {"infozip_comment.zip", ""},
        {"7zz_deflated.zip", ""},           {"7zz_stored.zip", ""},
        {"7zz_encrypted.zip", "secret"},    {"bsdtar_deflated.zip", ""},
        {"bsdtar_stored.zip", ""},          {"python_deflated.zip", ""},
        {"python_stored.zip", ""},          {"python_stream.zip", ""},
        {"jar_deflated.zip", ""},           {"jar_stored.zip", ""},
        {"python_zip64_all.zip", ""},       {"python_zip64_stream.zip", ""},
        {"7zz_deflate64.zip", ""},          {"7zz_bzip2.zip", ""},
        {"python_bzip2.zip", ""},
    };
    for (const auto& c : cases) {
        const fs::path out = scratch / c.archive;
        const outcome r = extract(fixtures / c.archive, out, c.password);
        EXPECT_EQ(r.error, "") << c.archive;
        expect_same_tree(fixtures / "tree", out, c.archive);
        EXPECT_EQ(r.position_after, fs::file_size(fixtures / c.archive)) << c.archive;
    }
}

// The name the archive means is the name the recipient gets, whichever way
// its writer marked UTF-8 (the flag, the Unicode path field, the Unix host).
TEST(Producers, NamesBeyondAsciiComeOutAsWritten) {
    for (const char* archive :
         {"infozip_unicode.zip", "7zz_unicode.zip", "bsdtar_unicode.zip", "jar_unicode.zip", "python_unicode.zip"}) {
        const fs::path out = scratch / archive;
        EXPECT_EQ(extract(fixtures / archive, out).error, "") << archive;
        expect_same_tree(fixtures / "unicode", out, archive, false);
    }
}

// Another program glued in front (cat loader.exe data.zip): every stored
// offset is short by its length, and the archive still reads, with a notice.
TEST(Producers, BytesInFrontThatNothingExplainsAreSkippedWithANotice) {
    const fs::path out = scratch / "prefixed";
    test_handler handler;
    EXPECT_EQ(extract(fixtures / "infozip_prefixed.zip", out, handler).error, "");
    expect_same_tree(fixtures / "sample", out, "prefixed", false);
    ASSERT_EQ(handler.notices.size(), 1u);
    EXPECT_EQ(handler.notices[0], "3000 bytes in front of the archive; offsets are read relative to its start");

    test_handler plain;
    EXPECT_EQ(extract(fixtures / "infozip_sample.zip", scratch / "not prefixed", plain).error, "");
    EXPECT_TRUE(plain.notices.empty()) << "nothing to tell for an archive that reads as it says";
}

TEST(Producers, StandardInputEntryTakesTheArchiveName) {
    struct stdin_case {
        const char* archive;
        const char* why;
    } cases[] = {
        {"infozip_stdin", "plain records (-fz-)"},
        {"infozip_stdin_zip64", "zip's default for a pipe: version 4.5, ZIP64 field, 8-byte descriptor sizes"},
    };
    for (const auto& c : cases) {
        const fs::path out = scratch / c.archive;
        EXPECT_EQ(extract(fixtures / (std::string(c.archive) + ".zip"), out).error, "") << c.why;
        EXPECT_TRUE(read_file(out / c.archive) == read_file(fixtures / "tree/docs/deep/nested/text.txt")) << c.why;
    }
}

TEST(Producers, Zip64ExtraFieldWithPlainSizesExtracts) {
    // zipfile adds a ZIP64 extra field but keeps version 20 and real 32-bit
    // sizes: nothing in it needs ZIP64, so it extracts.
    const fs::path out = scratch / "zip64";
    EXPECT_EQ(extract(fixtures / "python_zip64.zip", out).error, "");
    std::string expected;
    for (int i = 0; i < 1000; ++i)
        expected += "zip64 ";
    const auto got = read_file(out / "big.txt");
    EXPECT_EQ(std::string(got.begin(), got.end()), expected);
}

// LZMA (method 14) as each writer makes it, with and without the end
// marker, with context bits and dictionaries other than the defaults
// (tests/fixtures/make_fixtures.py): every file byte for byte, with its time.
TEST(Producers, LzmaFromEveryWriterExtractsByteForByte) {
    struct lzma_case {
        const char* archive;
        const char* why;
    } cases[] = {
        {"7zz_lzma_marker.zip", "7-Zip, end marker"},
        {"7zz_lzma_sized.zip", "7-Zip, no end marker: the stream ends at the entry's size"},
        {"7zz_lzma_fast.zip", "7-Zip's fastest level"},
        {"7zz_lzma_small_window.zip", "a 4 KiB dictionary: the window wraps, matches reach across its end"},
        {"7zz_lzma_lc8_lp4_pb4.zip", "the largest context bits: 3 million literal probabilities"},
        {"7zz_lzma_lc0_lp2_pb0.zip", "no literal context, two position bits"},
        {"python_lzma.zip", "zipfile: end marker, 8 MiB dictionary, window as large as each file"},
        {"python_lzma_stream.zip", "zipfile unseekable: sizes only in the directory and descriptors"},
        {"python_lzma_lc0_lp4_pb4.zip", "zipfile, four position bits, 64 KiB dictionary"},
        {"python_lzma_lc4_lp0_pb0.zip", "zipfile, four context bits, 4 KiB dictionary"},
    };
    for (const auto& c : cases) {
        const fs::path out = scratch / c.archive;
        const outcome r = extract(fixtures / c.archive, out);
        EXPECT_EQ(r.error, "") << c.why;
        expect_same_tree(fixtures / "lzma", out, c.why);
        EXPECT_EQ(r.position_after, fs::file_size(fixtures / c.archive)) << c.why;
    }
    const fs::path out = scratch / "7zz_lzma.zip";
    EXPECT_EQ(extract(fixtures / "7zz_lzma.zip", out).error, "");
    EXPECT_TRUE(read_file(out / "docs/deep/nested/text.txt") == read_file(fixtures / "tree/docs/deep/nested/text.txt"));
}

TEST(Producers, UnsupportedFeaturesFailClearly) {
    struct unsupported_case {
        const char* archive;
        const char* why;
        std::string error;
    } cases[] = {
        {"7zz_ppmd.zip", "PPMd: the entry and the method named",
         "format::zip::archive exception: docs/deep/nested/text.txt: PPMd (method 98) is not supported."},
    };
    for (const auto& c : cases) {
        const fs::path out = scratch / c.archive;
        EXPECT_EQ(extract(fixtures / c.archive, out, "secret").error, c.error) << c.why;
        EXPECT_TRUE(fs::is_empty(out)) << c.why;
    }
}

// What each method's decoder must get right (methods/: several BZip2
// blocks, runs of every awkward length, Deflate64's far distances and long
// lengths), as 7-Zip and Python write it.
TEST(Producers, OtherMethodsExtractByteForByte) {
    for (const char* archive : {"7zz_deflate64_methods.zip", "7zz_bzip2_methods.zip", "python_bzip2_methods.zip"}) {
        const fs::path out = scratch / archive;
        EXPECT_EQ(extract(fixtures / archive, out).error, "") << archive;
        expect_same_tree(fixtures / "methods", out, archive, false);
    }
}

// ---- Self-extractor shapes ---------------------------------------------------------

std::vector<std::uint8_t> make_sea_head() {
    std::vector<std::uint8_t> head(100 * 1024);
    std::mt19937 rng(7);
    for (auto& b : head)
        b = std::uint8_t(rng() % 200);  // never the block magic's first byte
    settings::memory_sink sink;
    settings::block_writer writer(sink);
    settings::general_settings general;
    EXPECT_TRUE(writer.write_chunk(settings::tag_prop,
                                   [&](settings::payload_writer& p) { return settings::write_general(p, general); }));
    writer.finish();
    head.insert(head.end(), sink.bytes().begin(), sink.bytes().end());
    return head;
}

fs::path make_sea(const char* archive, const char* name) {
    std::vector<std::uint8_t> bytes = make_sea_head();
    const auto zip = read_file(fixtures / archive);
    bytes.insert(bytes.end(), zip.begin(), zip.end());
    const fs::path sea = scratch / name;
    fs::create_directories(scratch);
    write_file(sea, bytes);
    return sea;
}

TEST(SelfExtractor, ArchiveAfterStubAndSettingsBlock) {
    const std::uint64_t start = make_sea_head().size();
    const fs::path sea = make_sea("infozip_deflated.zip", "relative.exe");
    outcome r = extract(sea, scratch / "relative", "", start);
    EXPECT_EQ(r.error, "");
    expect_same_tree(fixtures / "tree", scratch / "relative", "offsets relative to the archive");
    EXPECT_EQ(r.position_after, fs::file_size(sea));

    // zip -A rewrites the offsets to count from the start of the file.
    const fs::path absolute = make_sea("infozip_deflated.zip", "absolute.exe");
    ASSERT_EQ(std::system(("zip -q -A '" + absolute.string() + "'").c_str()), 0);
    r = extract(absolute, scratch / "absolute", "", start);
    EXPECT_EQ(r.error, "");
    expect_same_tree(fixtures / "tree", scratch / "absolute", "offsets from the file's start");
}

TEST(SelfExtractor, EmptyDirectoryExtractsNothing) {
    const fs::path sea = make_sea("python_empty.zip", "empty.exe");
    EXPECT_EQ(extract(sea, scratch / "empty", "", make_sea_head().size()).error, "");
    EXPECT_TRUE(fs::is_empty(scratch / "empty"));
    EXPECT_EQ(extract(fixtures / "python_empty.zip", scratch / "empty").error, "");
}

// ---- Damage and refusal -------------------------------------------------------------

std::string first_failing_password(const fs::path& archive) {
    // The first entry's encryption header: the check byte is the CRC's high
    // byte. Pick a wrong password that the check catches (255 of 256 do).
    const auto bytes = read_file(archive);
    const std::uint16_t name = std::uint16_t(bytes[26] | bytes[27] << 8);
    const std::uint16_t extra = std::uint16_t(bytes[28] | bytes[29] << 8);
    const std::uint8_t check = bytes[17];
    for (int i = 0;; ++i) {
        const std::string candidate = "wrong" + std::to_string(i);
        format::zip::traditional_cipher c;
        c.set_password(candidate);
        c.init_keys();
        std::vector<std::uint8_t> header(bytes.begin() + 30 + name + extra, bytes.begin() + 42 + name + extra);
        c.decrypt(header.data(), 12);
        if (header[11] != check)
            return candidate;
    }
}

TEST(Damage, WrongPasswordIsRefusedAndAskedOnce) {
    const fs::path archive = fixtures / "infozip_encrypted.zip";
    test_handler handler;
    handler.answer = first_failing_password(archive);
    EXPECT_EQ(extract(archive, scratch / "wrong", handler).error,
              "format::zip::encryption_header exception: bad password.");
    EXPECT_EQ(handler.password_calls, 1);

    test_handler right;
    right.answer = "secret";
    EXPECT_EQ(extract(archive, scratch / "right", right).error, "");
    EXPECT_EQ(right.password_calls, 1) << "asked once for many encrypted entries";
}

// A file the recipient agreed to overwrite stays whole when the password
// then turns out wrong: nothing is created before the password is checked.
TEST(Damage, WrongPasswordKeepsTheFileItWouldHaveReplaced) {
    class existing_files : public test_handler {
    public:
        std::vector<std::string> seen;
        bool file(yo::file& item) override {
            std::string name = item.path().join().narrow();
            std::replace(name.begin(), name.end(), '\\', '/');
            std::ofstream(name) << "precious";
            seen.push_back(name);
            return true;
        }
    };
    const fs::path archive = fixtures / "infozip_encrypted.zip";
    existing_files handler;
    handler.answer = first_failing_password(archive);
    EXPECT_EQ(extract(archive, scratch / "kept", handler).error,
              "format::zip::encryption_header exception: bad password.");
    ASSERT_EQ(handler.seen.size(), 1u);
    std::string content;
    std::ifstream(handler.seen[0]) >> content;
    EXPECT_EQ(content, "precious");
}

TEST(Damage, CorruptedByteFailsTheCrcCheck) {
    auto bytes = read_file(fixtures / "infozip_stored.zip");
    const std::string hello = "Hello, world!";
    auto at = std::search(bytes.begin(), bytes.end(), hello.begin(), hello.end());
    ASSERT_NE(at, bytes.end());
    *at ^= 0x20;
    const fs::path damaged = scratch / "damaged.zip";
    write_file(damaged, bytes);
    try {
        yo::file source(to_path(damaged));
        source.data().open();
        format::zip::archive reader(source);
        fs::remove_all(scratch / "damaged");
        fs::create_directories(scratch / "damaged");
        yo::directory target(to_path(scratch / "damaged"));
        reader.extract_all(target);
        FAIL() << "damage not detected";
    } catch (const format::crc_exception& e) {
        EXPECT_EQ(e.message(), "format::zip::item_reader exception: hello.txt: CRC mismatch, data is invalid.");
    }
}

// Any byte of an LZMA stream changed: the entry fails with the decoder's
// error or the CRC's, or (a byte the stream did not need) comes out whole;
// never a crash, a hang or a wrong file kept.
TEST(Damage, ChangedLzmaBytesAreCaught) {
    const std::set<std::string> damage = {
        "format::zip::item_reader exception: text.txt: CRC mismatch, data is invalid.",
        "algorithm::lzma::decompressor exception: text.txt: bad data.",
        "algorithm::lzma::decompressor exception: text.txt: unexpected end of compressed data.",
        "algorithm::lzma::decompressor exception: text.txt: bad properties.",
    };
    for (const char* archive : {"7zz_lzma_sized.zip", "python_lzma.zip", "7zz_lzma_small_window.zip"}) {
        const auto original = read_file(fixtures / archive);
        // text.txt's local header: its name's first appearance.
        const std::string name = "text.txt";
        const auto at = std::search(original.begin(), original.end(), name.begin(), name.end());
        ASSERT_NE(at, original.end());
        const std::size_t local = std::size_t(at - original.begin()) - 30;
        ASSERT_TRUE(std::equal(original.begin() + std::ptrdiff_t(local), original.begin() + std::ptrdiff_t(local) + 4,
                               "PK\x03\x04")) << archive;
        const std::size_t data = local + 30 + name.size() + (original[local + 28] | original[local + 29] << 8);
        const std::size_t packed = std::size_t(original[local + 18] | original[local + 19] << 8 |
                                               original[local + 20] << 16 | original[local + 21] << 24);
        ASSERT_GT(packed, 1000u) << archive;
        for (std::size_t i = 0; i < 20; ++i) {
            auto bytes = original;
            const std::size_t where = data + i * (packed - 1) / 19;
            bytes[where] ^= std::uint8_t(1u << (i % 8));
            const fs::path damaged = scratch / "lzma_damaged.zip";
            write_file(damaged, bytes);
            const std::string label = std::string(archive) + " byte " + std::to_string(where - data);
            // A folder of its own each time: the file layer remembers the folders it made.
            const fs::path out = scratch / ("lzma_damaged_" + std::string(archive) + std::to_string(i));
            const outcome r = extract(damaged, out, "");
            if (r.error.empty()) {
                expect_same_tree(fixtures / "lzma", out, label + " (not needed)", false);
            } else {
                EXPECT_TRUE(damage.count(r.error)) << label << ": " << r.error;
                EXPECT_FALSE(fs::exists(out / "text.txt")) << label << ": the damaged file stays";
            }
        }
    }
}

// ---- Headers that disagree with the directory ----------------------------------------

// The case: listing (the central directory) shows one name, and
// extraction used to write the local header's. Whichever of the two was
// changed, the entry is refused and nothing is written.
TEST(Damage, LocalAndCentralNamesThatDifferAreRefused) {
    struct name_case {
        const char* tag;
        const char* command;
        bool central;  // change the central name instead of the local one
        const char* why;
    } cases[] = {
        {"infozip_names", "zip -q -X out.zip good.txt", false, "Info-ZIP, the local name changed"},
        {"7zz_names", "7zz a -tzip out.zip good.txt", false, "7-Zip, the local name changed"},
        {"infozip_central_name", "zip -q -X out.zip good.txt", true,
         "the central name changed: listing would show evil.bat"},
    };
    for (const name_case& c : cases) {
        const fs::path folder = scratch / c.tag;
        test_support::one_entry_zip zip(test_support::zip_one_file(folder, c.command, "good.txt", "harmless\r\n"));
        const std::size_t name = c.central ? zip.central_name() : zip.local_name();
        ASSERT_EQ(std::string(zip.bytes.begin() + name, zip.bytes.begin() + name + 8), "good.txt") << c.why;
        std::copy_n("evil.bat", 8, zip.bytes.begin() + name);
        zip.write(folder / "patched.zip");
        EXPECT_EQ(extract(folder / "patched.zip", folder / "out").error,
                  std::string("format::zip::archive exception: ") + (c.central ? "evil.bat" : "good.txt") +
                      ": bad local header.")
            << c.why;
        EXPECT_TRUE(fs::is_empty(folder / "out")) << c.why;
    }
}

// The size the central directory states is what the entry must decode to:
// more or fewer bytes are damage, and no file is left.
TEST(Damage, DataThatDecodeToAnotherSizeThanStatedAreRefused) {
    const std::string zeros(1 << 20, '\0');
    const std::uint32_t size = std::uint32_t(zeros.size());
    struct size_case {
        const char* tag;
        const char* command;
        std::uint32_t stated;
        bool local_too;  // the local header's size is changed too
        const char* why;
    } cases[] = {
        {"infozip_bomb", "zip -q -X -9 out.zip zeros.bin", 1000, true, "deflated: more bytes than stated"},
        {"infozip_short", "zip -q -X -9 out.zip zeros.bin", size + 1, true, "deflated: fewer bytes than stated"},
        {"infozip_nothing", "zip -q -X -9 out.zip zeros.bin", 0, true, "deflated: bytes where none are stated"},
        {"infozip_stored_size", "zip -q -X -0 out.zip zeros.bin", size - 1, true, "stored: more bytes than stated"},
        {"infozip_stream_size", "zip -q -X -fz- - zeros.bin | cat >out.zip", 1000, false,
         "written to a pipe (data descriptor): the central directory's size counts, not the local header's"},
    };
    for (const size_case& c : cases) {
        const fs::path folder = scratch / c.tag;
        test_support::one_entry_zip zip(test_support::zip_one_file(folder, c.command, "zeros.bin", zeros));
        ASSERT_EQ(zip.u32(zip.central_size()), size) << c.why;
        ASSERT_EQ(zip.u32(zip.local_size()), size) << c.why;
        zip.set_u32(zip.central_size(), c.stated);
        if (c.local_too)
            zip.set_u32(zip.local_size(), c.stated);
        zip.write(folder / "patched.zip");
        EXPECT_EQ(extract(folder / "patched.zip", folder / "out").error,
                  "format::zip::item_reader exception: zeros.bin: CRC mismatch, data is invalid.")
            << c.why;
        EXPECT_TRUE(fs::is_empty(folder / "out")) << c.why;
    }
}

// A small archive that says 1000 bytes and inflates to a mebibyte stops at
// 1000: kept broken, the file shows how far extraction went.
TEST(Damage, ExtractionStopsWhereTheStatedSizeEnds) {
    const fs::path folder = scratch / "infozip_bomb_kept";
    test_support::one_entry_zip zip(
        test_support::zip_one_file(folder, "zip -q -X -9 out.zip zeros.bin", "zeros.bin", std::string(1 << 20, '\0')));
    zip.set_u32(zip.central_size(), 1000);
    zip.set_u32(zip.local_size(), 1000);
    zip.write(folder / "patched.zip");
    const fs::path out = folder / "out";
    fs::create_directories(out);
    yo::file source(to_path(folder / "patched.zip"));
    source.data().open();
    format::zip::archive reader(source);
    reader.set_keep_broken(true);
    yo::directory target(to_path(out));
    EXPECT_THROW(reader.extract_all(target), format::crc_exception);
    source.data().close(false);
    EXPECT_EQ(fs::file_size(out / "zeros.bin"), 1000u);
}

TEST(Damage, MultiDiskEndRecordIsRefused) {
    auto bytes = read_file(fixtures / "infozip_deflated.zip");
    bytes[bytes.size() - 22 + 4] = 1;  // number of this disk
    const fs::path patched = scratch / "multidisk.zip";
    write_file(patched, bytes);
    EXPECT_EQ(extract(patched, scratch / "multidisk").error,
              "format::zip::archive exception: segmented multi-part archives are not supported.");
}

TEST(Safety, NamesThatWouldLeaveTheDestinationAreRefusedBeforeAnythingIsWritten) {
    const std::map<std::string, std::string> evil = {
        {"parent", "../evil.txt"},
        {"deep_parent", "ok/../../evil.txt"},
        {"absolute", "/tmp/evil.txt"},
        {"backslash_parent", "..\\evil.txt"},
        {"backslash_inside", "ok\\..\\..\\evil.txt"},
        {"drive", "C:/evil.txt"},
        {"drive_relative", "C:evil.txt"},
        {"unc", "//server/share/evil.txt"},
        {"backslash_absolute", "\\evil.txt"},
        {"dots", "ok/.../evil.txt"},
    };
    const fs::path outside = scratch / "outside";
    for (const auto& [tag, name] : evil) {
        fs::remove_all(outside);
        const fs::path destination = outside / "a" / "b" / "destination";
        const outcome r = extract(fixtures / ("evil_" + tag + ".zip"), destination);
        EXPECT_EQ(r.error, "format::zip::archive exception: unsafe entry name \"" + name + "\".") << tag;
        EXPECT_TRUE(fs::is_empty(destination)) << tag;
        std::size_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(outside))
            files += e.is_regular_file();
        EXPECT_EQ(files, 0u) << tag;
    }
    EXPECT_FALSE(fs::exists("/tmp/evil.txt"));
}

// ---- Handler ------------------------------------------------------------------------------

TEST(Handler, RefusedFilesAreNotWrittenAndExistingOnesAreReplaced) {
    const fs::path out = scratch / "handler";
    test_handler handler;
    handler.skip = {"hello.txt"};
    EXPECT_EQ(extract(fixtures / "infozip_deflated.zip", out, handler).error, "");
    EXPECT_FALSE(fs::exists(out / "hello.txt"));
    EXPECT_TRUE(fs::exists(out / "with space.txt"));

    // Progress: absolute positions, never backwards within an entry, all
    // inside the archive.
    ASSERT_FALSE(handler.positions.empty());
    for (std::uint64_t p : handler.positions)
        EXPECT_LE(p, fs::file_size(fixtures / "infozip_deflated.zip"));

    // Extracting over existing files replaces them (no skip this time).
    test_handler again;
    fs::create_directories(out);
    write_file(out / "empty.txt", {'o', 'l', 'd'});
    yo::file source(to_path(fixtures / "infozip_deflated.zip"));
    source.data().open();
    format::zip::archive reader(source);
    reader.set_handler(again);
    yo::directory target(to_path(out));
    reader.extract_all(target);
    source.data().close(false);
    EXPECT_EQ(fs::file_size(out / "empty.txt"), 0u);
    EXPECT_TRUE(fs::exists(out / "hello.txt"));
}

}  // namespace
