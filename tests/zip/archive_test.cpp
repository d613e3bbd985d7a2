// The archive walk on small archives built here byte by byte, in both builds
// (under Wine through the Windows file layer): folders, methods the reader
// must refuse where it does, data descriptors and which CRC counts, the
// name of a "-" entry, and where the input is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "foundation/format/folders.h"
#include "foundation/stream/crc32.h"
#include "foundation/stream/memory_input.h"
#include "foundation/un/exception.h"
#include "tests/support/byte_builder.h"
#include "tests/support/extract.h"
#include "zip/format/zip/archive.h"

namespace {

using test_support::byte_builder;

struct entry {
    std::string name;
    std::string data;
    std::uint16_t method = 0;
    std::uint16_t version = 10;
    bool descriptor = false;
    std::uint32_t central_crc_xor = 0;     // damage to the central CRC
    std::uint32_t descriptor_crc_xor = 0;  // damage to the descriptor's CRC
};

// Stored data under whatever method the entry names.
std::vector<std::uint8_t> build_zip(const std::vector<entry>& entries, const std::string& comment = "") {
    byte_builder zip, central;
    for (const entry& e : entries) {
        const std::uint32_t offset = std::uint32_t(zip.bytes.size());
        const std::uint32_t crc = stream::crc32::of(e.data.data(), e.data.size());
        const std::uint32_t size = std::uint32_t(e.data.size());
        const std::uint16_t flags = e.descriptor ? 8 : 0;
        zip.text("PK\x03\x04").u16le(e.version).u16le(flags).u16le(e.method).u16le(0).u16le(0x5021);
        zip.u32le(e.descriptor ? 0 : crc).u32le(e.descriptor ? 0 : size).u32le(e.descriptor ? 0 : size);
        zip.u16le(std::uint16_t(e.name.size())).u16le(0).text(e.name).text(e.data);
        if (e.descriptor)
            zip.text("PK\x07\x08").u32le(crc ^ e.descriptor_crc_xor).u32le(size).u32le(size);
        central.text("PK\x01\x02").u16le(20).u16le(e.version).u16le(flags).u16le(e.method).u16le(0).u16le(0x5021);
        central.u32le(crc ^ e.central_crc_xor).u32le(size).u32le(size).u16le(std::uint16_t(e.name.size()));
        central.u16le(0).u16le(0).u16le(0).u16le(0).u32le(0).u32le(offset).text(e.name);
    }
    const std::uint32_t directory = std::uint32_t(zip.bytes.size());
    zip.bytes.insert(zip.bytes.end(), central.bytes.begin(), central.bytes.end());
    zip.text("PK\x05\x06").u16le(0).u16le(0).u16le(std::uint16_t(entries.size())).u16le(std::uint16_t(entries.size()));
    zip.u32le(std::uint32_t(central.bytes.size())).u32le(directory).u16le(std::uint16_t(comment.size())).text(comment);
    return zip.bytes;
}

const yo::path out_root(any::string("zip_archive_test_out"));

yo::path under(const yo::path& root, const std::string& relative) {
    yo::path p = root;
    const yo::path tail(any::string(relative), L"/");
    for (const auto& c : tail.components())
        p.append(c);
    return p;
}

// Reads an extracted file through the file layer (the host maps its
// backslashes, Windows takes them).
std::string read_back(const std::string& relative) {
    yo::file file(under(out_root, relative));
    file.data().open();
    std::string text(std::size_t(file.data().size()), '\0');
    file.data().read(text.data(), std::uint32_t(text.size()));
    file.data().close(false);
    return text;
}

// Extracts into out_root/folder; returns the error shown, or "".
std::string extract(const std::vector<std::uint8_t>& zip, const char* folder = "any",
                    const char* archive_name = "test.zip", std::uint64_t* position_after = nullptr) {
    const yo::path root = under(out_root, folder);
    format::create_directories(root);
    yo::directory destination(root);
    stream::memory_input in(zip);
    format::zip::archive reader(in, in, yo::path(any::string(archive_name)));
    const std::string error = test_support::extraction_error(reader, destination);
    if (position_after)
        *position_after = in.position();
    return error;
}

TEST(ArchiveWalk, FoldersAndMissingParentsAreCreated) {
    const auto zip = build_zip({{"a/b/", ""}, {"a/b/c.txt", "c"}, {"x/y/z.txt", "zzz"}, {"-", "dash"}},
                               "a comment");
    std::uint64_t after = 0;
    ASSERT_EQ(extract(zip, "folders", "pack.zip", &after), "");
    EXPECT_EQ(after, zip.size()) << "left after the end record and its comment";
    EXPECT_TRUE(yo::item(under(out_root, "folders/a/b")).is_directory());
    EXPECT_EQ(read_back("folders/a/b/c.txt"), "c");
    EXPECT_EQ(read_back("folders/x/y/z.txt"), "zzz");
    EXPECT_EQ(read_back("folders/pack"), "dash") << "a \"-\" entry takes the archive's stem";
}

// A folder named again in another letter case is the same folder where the
// file system ignores case (Windows) and another one where it does not (the
// host): either way the file lands where the system puts it.
TEST(ArchiveWalk, FolderNamesInAnotherCaseAreMatchedAsTheFileSystemDoes) {
    std::filesystem::remove_all(test_support::native_path(under(out_root, "case")));
    ASSERT_EQ(extract(build_zip({{"Dir/", ""}, {"dir/x.txt", "x"}, {"Dir/y.txt", "y"}}), "case"), "");
    EXPECT_EQ(read_back("case/dir/x.txt"), "x");
    EXPECT_EQ(read_back("case/Dir/y.txt"), "y");
}

TEST(ArchiveWalk, MethodsAreRefusedWhereTheyAreFound) {
    EXPECT_EQ(extract(build_zip({{"m6.txt", "data", 6, 20}})),
              "format::zip::item_reader exception: m6.txt: Implode (method 6) is not supported.");
    EXPECT_EQ(extract(build_zip({{"v45.txt", "data", 8, 45}})),
              "format::zip::archive exception: v45.txt: unsupported compression method.");
    EXPECT_EQ(extract(build_zip({{"m7.txt", "data", 7, 20}})),
              "format::zip::archive exception: m7.txt: method 7 is not supported.");
    // Version 6.3 is LZMA's: for LZMA a decoder is tried (on four bytes that
    // cannot even hold its header), for Deflate the entry is refused.
    EXPECT_EQ(extract(build_zip({{"m14.txt", "data", 14, 63}})),
              "algorithm::lzma::decompressor exception: m14.txt: unexpected end of compressed data.");
    EXPECT_EQ(extract(build_zip({{"v63.txt", "data", 8, 63}})),
              "format::zip::archive exception: v63.txt: unsupported compression method.");
    EXPECT_EQ(extract(build_zip({{"m14v64.txt", "data", 14, 64}})),
              "format::zip::archive exception: m14v64.txt: unsupported compression method.");
}

// A method the reader does not decode is refused naming the entry and the
// method, by the name its writers give it where it has one.
TEST(ArchiveWalk, UnreadMethodsAreNamedWithTheirEntry) {
    struct method_case {
        std::uint16_t method;
        const char* error;
        const char* why;
    } cases[] = {
        {1, "item_reader exception: docs/x.txt: Shrink (method 1) is not supported.", "the oldest method"},
        {2, "item_reader exception: docs/x.txt: Reduce (method 2) is not supported.", "Reduce, first factor"},
        {5, "item_reader exception: docs/x.txt: Reduce (method 5) is not supported.", "Reduce, last factor"},
        {6, "item_reader exception: docs/x.txt: Implode (method 6) is not supported.", "Implode"},
        {93, "archive exception: docs/x.txt: Zstandard (method 93) is not supported.", "Zstandard"},
        {95, "archive exception: docs/x.txt: XZ (method 95) is not supported.", "XZ"},
        {96, "archive exception: docs/x.txt: JPEG (method 96) is not supported.", "JPEG"},
        {97, "archive exception: docs/x.txt: WavPack (method 97) is not supported.", "WavPack"},
        {98, "archive exception: docs/x.txt: PPMd (method 98) is not supported.", "PPMd"},
        {94, "archive exception: docs/x.txt: method 94 is not supported.", "a method without a name here"},
        {200, "archive exception: docs/x.txt: method 200 is not supported.", "a number no writer uses"},
        {65535, "item_reader exception: docs/x.txt: method 65535 is not supported.",
         "the largest number, which the directory lets through to the data"},
    };
    for (const method_case& c : cases)
        EXPECT_EQ(extract(build_zip({{"docs/x.txt", "data", c.method, 20}})),
                  std::string("format::zip::") + c.error)
            << c.why;
}

// The entry an error is about is named once: before the error, or where
// the error quotes it already.
TEST(ArchiveWalk, ErrorsNameTheirEntryOnce) {
    entry damaged{"sub/d.txt", "descriptor data"};
    damaged.descriptor = true;
    damaged.central_crc_xor = damaged.descriptor_crc_xor = 1;
    EXPECT_EQ(extract(build_zip({{"good.txt", "fine"}, damaged})),
              "format::zip::item_reader exception: sub/d.txt: CRC mismatch, data is invalid.");
    EXPECT_EQ(extract(build_zip({{"../up.txt", "x"}})),
              "format::zip::archive exception: unsafe entry name \"../up.txt\".");
}

TEST(ArchiveWalk, DescriptorEntriesAcceptEitherStoredCrc) {
    entry good{"d.txt", "descriptor data"};
    good.descriptor = true;
    entry central_wrong = good, descriptor_wrong = good, both_wrong = good;
    central_wrong.central_crc_xor = 1;
    descriptor_wrong.descriptor_crc_xor = 1;
    both_wrong.central_crc_xor = both_wrong.descriptor_crc_xor = 1;
    EXPECT_EQ(extract(build_zip({good, {"after.txt", "next"}})), "");
    EXPECT_EQ(extract(build_zip({central_wrong})), "");
    EXPECT_EQ(extract(build_zip({descriptor_wrong})), "");
    EXPECT_EQ(extract(build_zip({both_wrong})),
              "format::zip::item_reader exception: d.txt: CRC mismatch, data is invalid.");
}

std::vector<std::string> names_in(const std::string& folder) {
    return test_support::names_in(under(out_root, folder));
}

// A target longer than the system takes is refused from the central
// directory, before any entry is written.
TEST(ArchiveWalk, ATargetLongerThanTheSystemTakesIsRefusedFirst) {
    std::string deep;
    for (int level = 0; level < 200; ++level)
        deep += std::string(170, 'a') + "/";
    std::filesystem::remove_all(test_support::native_path(under(out_root, "long")));
    const std::string error = extract(build_zip({{"first.txt", "first"}, {deep + "x.txt", "x"}}), "long");
    EXPECT_TRUE(error == "format::zip::archive exception: unsafe entry name \"" + deep + "x.txt\".")
        << error.substr(0, 100);
    EXPECT_EQ(names_in("long").size(), 0u);
}

TEST(ArchiveWalk, AFileWhoseDataFailIsNotLeftBehind) {
    // Written under a temporary name and put in place only when its CRC
    // matched: a new file is not made, an old one the recipient agreed to
    // replace stays as it was, and no temporary file is left.
    entry broken_new{"new.txt", "damaged bytes"}, broken_old{"old.txt", "damaged bytes"};
    broken_new.descriptor = broken_old.descriptor = true;
    broken_new.central_crc_xor = broken_new.descriptor_crc_xor = 1;
    broken_old.central_crc_xor = broken_old.descriptor_crc_xor = 1;
    const std::string crc_error = "format::zip::item_reader exception: new.txt: CRC mismatch, data is invalid.";
    std::filesystem::remove_all(test_support::native_path(under(out_root, "staged")));
    ASSERT_EQ(extract(build_zip({{"old.txt", "the recipient's file"}}), "staged"), "");
    EXPECT_EQ(extract(build_zip({{"good.txt", "good"}, broken_new}), "staged"), crc_error);
    EXPECT_EQ(extract(build_zip({broken_old}), "staged"),
              "format::zip::item_reader exception: old.txt: CRC mismatch, data is invalid.");
    EXPECT_EQ(read_back("staged/old.txt"), "the recipient's file");
    EXPECT_EQ(names_in("staged"), (std::vector<std::string>{"good.txt", "old.txt"}));
    // A sound file replaces the old one.
    ASSERT_EQ(extract(build_zip({{"old.txt", "replaced"}}), "staged"), "");
    EXPECT_EQ(read_back("staged/old.txt"), "replaced");
    EXPECT_EQ(names_in("staged").size(), 2u);
    // Asked to, the reader keeps the damaged bytes under the real name.
    {
        const yo::path root = under(out_root, "staged");
        yo::directory destination(root);
        const auto zip = build_zip({broken_new});
        stream::memory_input in(zip);
        format::zip::archive reader(in, in, yo::path(any::string("test.zip")));
        reader.set_keep_broken(true);
        EXPECT_EQ(test_support::extraction_error(reader, destination), crc_error);
    }
    EXPECT_EQ(read_back("staged/new.txt"), "damaged bytes");
}

TEST(ArchiveWalk, BrokenDirectoriesFailClearly) {
    auto zip = build_zip({{"a.txt", "a"}});
    auto no_end = zip;
    no_end.resize(no_end.size() - 22);
    EXPECT_EQ(extract(no_end), "format::zip::archive exception: cannot locate the end header.");
    auto bad_offset = zip;
    bad_offset[bad_offset.size() - 6] ^= 0x40;  // directory offset
    EXPECT_EQ(extract(bad_offset), "format::zip::archive exception: cannot locate the central directory.");
    auto bad_local = zip;
    bad_local[0] = 'X';
    EXPECT_EQ(extract(bad_local), "format::zip::archive exception: a.txt: cannot locate a local header.");
}

// ---- ZIP64 ------------------------------------------------------------------------------

// A ZIP64 archive of stored entries as a writer that defers everything to
// ZIP64 records makes it: every 32-bit size, offset and count all ones, the
// values in ZIP64 extra fields, a ZIP64 end record and its locator. Each
// field of `zip64_damage` that is set replaces one value with one that
// contradicts the archive.
struct zip64_damage {
    std::optional<std::uint64_t> end_offset{};        // where the locator says the ZIP64 end record is
    std::optional<std::uint64_t> directory_offset{};  // in the ZIP64 end record
    std::optional<std::uint64_t> entries{};           // in the ZIP64 end record
    std::optional<std::uint64_t> local_offset{};      // the first entry's, in its central ZIP64 field
    std::optional<std::uint64_t> compressed_size{};   // the first entry's, in both its ZIP64 fields
    bool short_field = false;                         // the first entry's central field lacks the offset
};

std::vector<std::uint8_t> build_zip64(const std::vector<entry>& entries, const zip64_damage& damage = {}) {
    constexpr std::uint32_t all_ones = 0xFFFFFFFFu;
    byte_builder zip, central;
    bool first = true;
    for (const entry& e : entries) {
        const std::uint64_t offset = zip.bytes.size();
        const std::uint32_t crc = stream::crc32::of(e.data.data(), e.data.size());
        const std::uint64_t size = e.data.size();
        const std::uint16_t flags = e.descriptor ? 8 : 0;
        zip.text("PK\x03\x04").u16le(45).u16le(flags).u16le(0).u16le(0).u16le(0x5021);
        zip.u32le(e.descriptor ? 0 : crc).u32le(all_ones).u32le(all_ones);
        zip.u16le(std::uint16_t(e.name.size())).u16le(20).text(e.name);
        const std::uint64_t stored_size = first && damage.compressed_size ? *damage.compressed_size : size;
        zip.u16le(1).u16le(16).u64le(e.descriptor ? 0 : size).u64le(e.descriptor ? 0 : stored_size).text(e.data);
        if (e.descriptor)
            zip.text("PK\x07\x08").u32le(crc).u64le(size).u64le(size);

        const bool short_field = first && damage.short_field;
        central.text("PK\x01\x02").u16le(45).u16le(45).u16le(flags).u16le(0).u16le(0).u16le(0x5021);
        central.u32le(crc).u32le(all_ones).u32le(all_ones).u16le(std::uint16_t(e.name.size()));
        central.u16le(short_field ? 20 : 28).u16le(0).u16le(0).u16le(0).u32le(0).u32le(all_ones).text(e.name);
        central.u16le(1).u16le(short_field ? 16 : 24).u64le(size);
        central.u64le(stored_size);
        if (!short_field)
            central.u64le(first && damage.local_offset ? *damage.local_offset : offset);
        first = false;
    }
    const std::uint64_t directory = zip.bytes.size();
    zip.bytes.insert(zip.bytes.end(), central.bytes.begin(), central.bytes.end());
    const std::uint64_t record = zip.bytes.size();
    zip.text("PK\x06\x06").u64le(44).u16le(45).u16le(45).u32le(0).u32le(0);
    zip.u64le(entries.size()).u64le(damage.entries.value_or(entries.size()));
    zip.u64le(central.bytes.size()).u64le(damage.directory_offset.value_or(directory));
    zip.text("PK\x06\x07").u32le(0).u64le(damage.end_offset.value_or(record)).u32le(1);
    zip.text("PK\x05\x06").u16le(0).u16le(0).u16le(0xFFFF).u16le(0xFFFF).u32le(all_ones).u32le(all_ones).u16le(0);
    return zip.bytes;
}

TEST(Zip64, EverythingDeferredToZip64RecordsExtracts) {
    entry described{"d.txt", "with an 8-byte-size descriptor"};
    described.descriptor = true;
    const auto zip = build_zip64({{"a.txt", "first"}, described, {"b/c.txt", "third"}});
    std::uint64_t after = 0;
    ASSERT_EQ(extract(zip, "zip64", "test.zip", &after), "");
    EXPECT_EQ(read_back("zip64/a.txt"), "first");
    EXPECT_EQ(read_back("zip64/d.txt"), "with an 8-byte-size descriptor");
    EXPECT_EQ(read_back("zip64/b/c.txt"), "third");
    EXPECT_EQ(after, zip.size()) << "left after the end record";

    // Behind a stub, with offsets relative to the archive: both readings
    // hold for the ZIP64 end record's offset too.
    std::vector<std::uint8_t> sea(3000, 'S');
    sea.insert(sea.end(), zip.begin(), zip.end());
    stream::memory_input in(sea);
    in.seek(3000);
    format::zip::archive reader(in, in, yo::path(any::string("sea.exe")));
    const yo::path root = under(out_root, "zip64_sea");
    format::create_directories(root);
    yo::directory destination(root);
    EXPECT_NO_THROW(reader.extract_all(destination));
    EXPECT_EQ(read_back("zip64_sea/b/c.txt"), "third");
}

TEST(Zip64, ContradictoryRecordsFailClearly) {
    const std::vector<entry> entries = {{"a.txt", "first"}, {"b.txt", "second"}};
    const std::uint64_t far = std::uint64_t(1) << 40;  // far past the end of any test archive
    const std::string prefix = "format::zip::archive exception: contradictory ZIP64 record: ";
    struct damage_case {
        const char* why;
        zip64_damage damage;
        std::string error;
    } cases[] = {
        {"locator points past the end", {.end_offset = far}, "the ZIP64 end record is not where its locator points."},
        {"directory past its end record", {.directory_offset = far},
         "the central directory does not end before the ZIP64 end record."},
        {"more entries than headers fit", {.entries = far}, "more entries than the central directory can hold."},
        {"local header past the directory", {.local_offset = far},
         "the local header of \"a.txt\" lies past the central directory."},
        {"size beyond the directory", {.compressed_size = far}, "the size of \"a.txt\" does not fit in the archive."},
        {"field lacks the offset it must hold", {.short_field = true},
         "the ZIP64 extra field of \"a.txt\" is too short."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extract(build_zip64(entries, c.damage), "zip64_damaged"), prefix + c.error) << c.why;
}

}  // namespace

namespace {

class listing_handler : public format::handler {
public:
    std::vector<std::string> seen;
    bool folder(yo::directory& item) override {
        seen.push_back("folder " + item.path().join().narrow());
        return true;
    }
    bool file(yo::file& item) override {
        seen.push_back("file " + item.path().join().narrow());
        return true;
    }
};

TEST(ArchiveWalk, ListReportsEveryEntryWithoutExtracting) {
    const auto zip = build_zip({{"a/b/", ""}, {"a/b/c.txt", "c"}, {"-", "dash"}});
    stream::memory_input in(zip);
    format::zip::archive reader(in, in, yo::path(any::string("pack.zip")));
    listing_handler handler;
    reader.set_handler(handler);
    reader.list();
    EXPECT_EQ(handler.seen, (std::vector<std::string>{"folder a\\b", "file a\\b\\c.txt", "file pack"}));
    EXPECT_EQ(in.position(), zip.size());
}

}  // namespace
