// The archive walk on archives our writer makes, in both builds (under Wine
// through the Windows file layer): the tree and the way back out of a
// folder, each kind of system header, what happens to names, times,
// attributes and locked entries, skipped files, and where the input is
// left. Damage the writer never makes is done to its bytes afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>

#include "foundation/stream/crc16.h"
#include "foundation/stream/memory_input.h"
#include "foundation/un/exception.h"
#include "qvx5/format/qvx5/archive.h"
#include "tests/qvx5/extraction.h"
#include "tests/support/byte_builder.h"
#include "tests/support/extract.h"

namespace {

using namespace qvx5_test;
namespace qvx5 = format::qvx5;

// Records what the reader reports and answers file() from a list of names
// to skip.
class recording_handler : public format::handler {
public:
    std::vector<std::string> skip;
    std::vector<std::string> calls;
    std::uint64_t last_progress = 0;
    int progress_calls = 0;
    int password_calls = 0;

    bool folder(yo::directory& item) override {
        calls.push_back("folder " + item.path().last().utf8());
        return true;
    }
    bool file(yo::file& item) override {
        const std::string name = item.path().last().utf8();
        calls.push_back("file " + name);
        return std::find(skip.begin(), skip.end(), name) == skip.end();
    }
    void password(std::string&) override { ++password_calls; }
    void progress(std::uint64_t position) override {
        last_progress = position;
        ++progress_calls;
    }
};

// The last-write time of an extracted item as a QVX5 date.
std::int64_t date_of(const yo::path& path) {
    const auto written = std::filesystem::last_write_time(test_support::native_path(path));
    const auto seconds = std::chrono::floor<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(written).time_since_epoch());
    return seconds.count() + 2082844800;  // 1904 to 1970
}

bool read_only(const yo::path& path) {
    const auto attributes = yo::item(path).attributes();
    return attributes && (*attributes & yo::attribute::read_only);
}

// The offset of the first byte of `text` in the archive.
std::size_t find(const bytes& archive, const std::string& text) {
    const auto at = std::search(archive.begin(), archive.end(), text.begin(), text.end());
    EXPECT_NE(at, archive.end()) << text;
    return std::size_t(at - archive.begin());
}

TEST(Qvx5Archive, FilesAndAFolderComeOutAsTheyWentIn) {
    // Two top-level files, a folder holding a file, and a file after the
    // folder: the walk must come back out through the folder's marker.
    const bytes archive = qvx5_maker()
                              .file(windows_item("first.txt", 0x20), "first file\r\n")
                              .file(windows_item("second.txt", 0x20, date_2), "second\r\n")
                              .folder(windows_item("docs", 0x10, date_2))
                              .file(windows_item("inner.txt", 0x20), "inside the folder")
                              .end()
                              .file(windows_item("last.txt", 0x20), "after the folder")
                              .finish();
    recording_handler handler;
    std::uint64_t after = 0;
    ASSERT_EQ(extract(archive, "tree", &handler, 0, &after), "");
    const yo::path root = test_folder("tree");
    EXPECT_EQ(read_back(root, "first.txt"), "first file\r\n");
    EXPECT_EQ(read_back(root, "second.txt"), "second\r\n");
    EXPECT_EQ(read_back(root, "docs/inner.txt"), "inside the folder");
    EXPECT_EQ(read_back(root, "last.txt"), "after the folder");
    EXPECT_EQ(after, archive.size()) << "left at the archive's end";
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"file first.txt", "file second.txt", "folder docs",
                                                         "file inner.txt", "file last.txt"}));
    EXPECT_EQ(date_of(under(root, "first.txt")), date_1);
    EXPECT_EQ(date_of(under(root, "second.txt")), date_2);
    EXPECT_EQ(date_of(under(root, "docs")), date_2) << "a folder's time survives the files written into it";
}

// The tree the Wine tests expand through the stub, here through the host's
// file layer: bytes, dates and the read-only state (the host knows no other
// attribute).
TEST(Qvx5Archive, TheSampleTreeComesOutWhole) {
    ASSERT_EQ(extract(sample_archive(), "sample"), "");
    const yo::path root = test_folder("sample");
    for (const sample_entry& e : sample_tree()) {
        const yo::path path = under(root, e.path);
        ASSERT_TRUE(yo::item(path).exists()) << e.path;
        EXPECT_EQ(yo::item(path).is_directory(), e.folder) << e.path;
        EXPECT_EQ(date_of(path), e.date) << e.path;
        if (!e.folder) {
            EXPECT_EQ(read_back(root, e.path), e.data) << e.path;
            EXPECT_EQ(read_only(path), e.locked || (e.attributes & yo::attribute::read_only)) << e.path;
        }
    }
}

TEST(Qvx5Archive, ListReportsEveryEntryAndExtractsNothing) {
    const bytes archive = qvx5_maker()
                              .folder(windows_item("a"))
                              .folder(windows_item("b"))
                              .file(windows_item("c.txt"), "c")
                              .end()
                              .end()
                              .file(windows_item("d.txt"), "d")
                              .finish();
    stream::memory_input in(archive);
    qvx5::archive reader(in, in, yo::path(any::string("list.qvx")));
    recording_handler handler;
    reader.set_handler(handler);
    reader.list();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"folder a", "folder b", "file c.txt", "file d.txt"}));
    EXPECT_EQ(in.position(), archive.size());
}

TEST(Qvx5Archive, AnArchiveBehindOtherBytesIsReadFromWhereItStarts) {
    const std::size_t prefix = 3000;
    const bytes archive = qvx5_maker({}, prefix).file(windows_item("behind.txt"), "behind a stub").finish();
    std::uint64_t after = 0;
    ASSERT_EQ(extract(archive, "behind", nullptr, prefix, &after), "");
    EXPECT_EQ(read_back(test_folder("behind"), "behind.txt"), "behind a stub");
    EXPECT_EQ(after, archive.size());
}

TEST(Qvx5Archive, EverySystemCodeReadsItsOwnHeaderOrNone) {
    qvx5_maker maker;
    const auto with_code = [](const std::string& name, std::uint8_t code) {
        writer::item item = plain_item(name);
        item.header.system = code;
        switch (code) {
        case qvx5::system_mac:
            item.header.system_header.emplace<qvx5::mac_header>();
            break;
        case qvx5::system_dos:
            item.header.system_header.emplace<qvx5::dos_header>().field_1 = 0x21;
            break;
        case qvx5::system_windows:
            item.header.system_header.emplace<qvx5::windows_header>().attributes = 0x20;
            break;
        case qvx5::system_unix: {
            auto& unix_header = item.header.system_header.emplace<qvx5::unix_header>();
            unix_header.field_1 = 0644;
            unix_header.field_3 = 7;
            break;
        }
        default:
            break;  // none, or a code without a header
        }
        return item;
    };
    const char* names[] = {"none.txt", "mac.txt", "dos.txt", "windows.txt", "unix.txt", "unknown.txt"};
    const std::uint8_t codes[] = {0, 1, 2, 3, 4, 7};
    for (int i = 0; i < 6; ++i)
        maker.file(with_code(names[i], codes[i]), std::string("data of ") + names[i]);
    const bytes archive = maker.finish();
    ASSERT_EQ(extract(archive, "systems"), "");
    for (const char* name : names)
        EXPECT_EQ(read_back(test_folder("systems"), name), std::string("data of ") + name) << name;
}

TEST(Qvx5Archive, MacFilesExtractTheirDataForksOnly) {
    // The first file carries a resource fork, stored before its data fork;
    // the second has none and must not skip anything.
    writer::item with_resource = plain_item("with resource.txt");
    with_resource.header.system = qvx5::system_mac;
    auto& mac = with_resource.header.system_header.emplace<qvx5::mac_header>();
    mac.describe(false);
    mac.file_information().finder.type.text = "TEXT";
    mac.file_information().finder.creator.text = "ttxt";
    writer::item without = plain_item("without.txt");
    without.header.system = qvx5::system_mac;
    without.header.system_header.emplace<qvx5::mac_header>();
    writer::item mac_folder = plain_item("mac folder");
    mac_folder.header.system = qvx5::system_mac;
    mac_folder.header.system_header.emplace<qvx5::mac_header>();
    const std::string resource = "RESOURCE FORK BYTES, never written";
    const bytes archive = qvx5_maker()
                              .folder(std::move(mac_folder))
                              .file(std::move(with_resource), "the data fork", &resource)
                              .file(std::move(without), "the second data fork")
                              .end()
                              .finish();
    ASSERT_EQ(extract(archive, "mac"), "");
    const yo::path root = test_folder("mac");
    EXPECT_EQ(read_back(root, "mac folder/with resource.txt"), "the data fork");
    EXPECT_EQ(read_back(root, "mac folder/without.txt"), "the second data fork");
    EXPECT_FALSE(exists(root, "mac folder/with resource.txt.rsrc"));
}

TEST(Qvx5Archive, LockedEntriesAreReadOnlyAndZeroAttributesNormal) {
    writer::item locked = windows_item("locked.txt", 0x20);
    locked.header.flags |= qvx5::flag_locked;
    writer::item locked_plain = plain_item("locked without header.txt");
    locked_plain.header.flags |= qvx5::flag_locked;
    const bytes archive = qvx5_maker()
                              .file(std::move(locked), "locked")
                              .file(std::move(locked_plain), "locked too")
                              .file(windows_item("zero.txt", 0), "attributes 0")
                              .file(windows_item("stated.txt", yo::attribute::read_only), "read-only by attribute")
                              .finish();
    // Twice: the second run replaces the read-only files it made.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(extract(archive, "locked"), "") << "run " << run;
        const yo::path root = test_folder("locked");
        EXPECT_TRUE(read_only(under(root, "locked.txt")));
        EXPECT_TRUE(read_only(under(root, "locked without header.txt")));
        EXPECT_TRUE(read_only(under(root, "stated.txt")));
        EXPECT_FALSE(read_only(under(root, "zero.txt")));
        EXPECT_EQ(read_back(root, "locked.txt"), "locked");
    }
}

TEST(Qvx5Archive, AnEmptyDataForkMakesAnEmptyFileAndReadsNothing) {
    writer::item empty = windows_item("empty.txt");
    const bytes made = qvx5_maker().file(std::move(empty), "").file(windows_item("next.txt"), "next").finish();
    ASSERT_EQ(extract(made, "empty"), "");
    EXPECT_EQ(read_back(test_folder("empty"), "empty.txt"), "");
    EXPECT_EQ(read_back(test_folder("empty"), "next.txt"), "next");
}

TEST(Qvx5Archive, SkippedFilesAreNotMadeAndTheNextStillComesOut) {
    const bytes archive = qvx5_maker()
                              .file(windows_item("skipped.txt"), "not wanted")
                              .file(windows_item("kept.txt"), "wanted")
                              .finish();
    recording_handler handler;
    handler.skip = {"skipped.txt"};
    ASSERT_EQ(extract(archive, "skip", &handler), "");
    EXPECT_FALSE(exists(test_folder("skip"), "skipped.txt"));
    EXPECT_EQ(read_back(test_folder("skip"), "kept.txt"), "wanted");
}

TEST(Qvx5Archive, ProgressIsTheInputPositionWhileForksAreRead) {
    const std::string big(200000, 'x');
    const bytes archive = qvx5_maker().file(windows_item("big.txt"), big).finish();
    recording_handler handler;
    ASSERT_EQ(extract(archive, "progress", &handler), "");
    // At most once per 32768 bytes, and once at each end.
    EXPECT_GE(handler.progress_calls, 3);
    EXPECT_LE(handler.progress_calls, 200000 / 32768 + 2);
    EXPECT_EQ(handler.last_progress, archive.size()) << "the fork ends the archive";
    EXPECT_EQ(handler.password_calls, 0);
}

TEST(Qvx5Archive, NamesAreRewrittenAndDecoded) {
    struct name_case {
        const char* why;
        writer::item item;
        bool folder;
        const char* stored_as;  // where it lands, "/" between folders
    };
    writer::item oem = writer::named(any::string(L"\u00C4rger.txt"), true);  // 8E in code page 437
    name_case cases[] = {
        {"a backslash in a file name becomes \"_\"", windows_item("a\\b.txt"), false, "a_b.txt"},
        {"a slash in a file name makes a folder", windows_item("sub/c.txt"), false, "sub/c.txt"},
        {"a folder loses both", windows_item("x\\y/z"), true, "x_y_z"},
        {"UTF-8: Greek", windows_item("\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.txt"), false,
         "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.txt"},
        {"UTF-8: Japanese", windows_item("\xE6\x97\xA5\xE6\x9C\xAC.txt"), false, "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"OEM text when flagged", std::move(oem), false, "\xC3\x84rger.txt"},
    };
    EXPECT_EQ(cases[5].item.header.raw_name, "\x8Erger.txt");
    qvx5_maker maker;
    for (name_case& c : cases) {
        if (c.folder)
            maker.folder(std::move(c.item)).end();
        else
            maker.file(std::move(c.item), c.why);
    }
    ASSERT_EQ(extract(maker.finish(), "names"), "");
    for (const name_case& c : cases) {
        const yo::path path = under(test_folder("names"), c.stored_as);
        if (c.folder)
            EXPECT_TRUE(yo::item(path).is_directory()) << c.why;
        else
            EXPECT_EQ(read_back(test_folder("names"), c.stored_as), c.why);
    }
}

// Names that would leave the destination, or reach something that is not a
// file below it, stop the extraction before anything is made for them.
TEST(Qvx5Archive, UnsafeNamesAreRefused) {
    struct unsafe_case {
        const char* name;
        bool folder;
        const char* shown;
    } cases[] = {
        {"..", true, ".."},
        {"..", false, ".."},
        {"../evil.txt", false, "../evil.txt"},
        {"ok/../../evil.txt", false, "ok/../../evil.txt"},
        {"/tmp/evil.txt", false, "/tmp/evil.txt"},
        {"C:evil.txt", false, "C:evil.txt"},
        {"NUL", false, "NUL"},
        // These name the folder the entry lies in: the walk would clear its
        // attributes and set its time, or write a file over it.
        {"", false, ""},
        {".", false, "."},
        {"", true, ""},
        {".", true, "."},
        {". ", true, ". "},
        {"ok/.", false, "ok/."},
    };
    for (const unsafe_case& c : cases) {
        qvx5_maker maker;
        maker.file(windows_item("harmless.txt"), "harmless");
        if (c.folder)
            maker.folder(windows_item(c.name)).file(windows_item("escaped.txt"), "escaped").end();
        else
            maker.file(windows_item(c.name), "escaped");
        EXPECT_EQ(extract(maker.finish(), "unsafe"),
                  std::string("format::qvx5::archive exception: unsafe entry name \"") + c.shown + "\".")
            << c.name;
    }
    EXPECT_FALSE(yo::item(under(test_folder(""), "evil.txt")).exists());
    EXPECT_FALSE(yo::item(under(test_folder(""), "escaped.txt")).exists());
    // A NUL character, which the system would end the name at: refused too.
    const bytes nul = qvx5_maker().file(windows_item(std::string("..\0x", 4)), "escaped").finish();
    EXPECT_NE(extract(nul, "unsafe").find("unsafe entry name"), std::string::npos);
}

// ---- What the writer never makes ------------------------------------------------------

// An archive of one file, made by hand, every check value 0 (not checked).
bytes hand_made(std::uint8_t method, std::uint8_t encryption, const std::string& name, const std::string& data) {
    test_support::byte_builder b;
    b.text("Packrite archive").text("2001");
    b.text(" Varrow Packrite archive, fixed identification text, rev 5").u8(0x0D).u8(0x0A).u8(0x1A).u8(0);
    const std::uint32_t size = std::uint32_t(100 + 48 + name.size() + data.size());
    b.u8(5).u8(0).u32be(size).u32be(100).u16be(1).u32be(100).u16be(0);
    b.u32be(0xA5A5A5A5).u8(0).u8(0).u16be(std::uint16_t(48 + name.size())).u16be(0).u32be(date_1).u32be(date_1);
    b.u32be(0).u32be(0).u32be(0).u16be(std::uint16_t(name.size())).u16be(0);
    b.u32be(std::uint32_t(data.size())).u32be(std::uint32_t(data.size())).u16be(0).u8(0).u8(0).u8(method).u8(encryption);
    b.text(name).text(data);
    return b.bytes;
}

// Methods and encryptions are checked in this order, before the file is
// made.
TEST(Qvx5Archive, ForksThisReaderCannotExtractAreRefusedBeforeTheirFile) {
    struct method_case {
        const char* why;
        std::uint8_t method, encryption;
        const char* error;
    } cases[] = {
        {"stored, by hand", 0, 0, ""},
        {"a method named but not implemented", 16, 0, "unknown compression method"},
        {"127 likewise", 127, 0, "unknown compression method"},
        {"a method the format does not name", 99, 0, "unsupported compression method"},
        {"the method is checked first", 99, 7, "unsupported compression method"},
        {"an encryption the format does not name", 0, 7, "unknown encryption method"},
    };
    for (const method_case& c : cases) {
        const std::string name = "m" + std::to_string(c.method) + "e" + std::to_string(c.encryption) + ".txt";
        const std::string error = extract(hand_made(c.method, c.encryption, name, "fork bytes"), "methods");
        const std::string expected =
            *c.error ? "format::qvx5::item_reader exception: " + name + ": " + c.error + "." : "";
        EXPECT_EQ(error, expected) << c.why;
        EXPECT_EQ(exists(test_folder("methods"), name), !*c.error) << c.why;
    }
    // An empty fork reads nothing, so nothing about it is refused.
    ASSERT_EQ(extract(hand_made(99, 7, "empty.txt", ""), "methods"), "");
    EXPECT_EQ(read_back(test_folder("methods"), "empty.txt"), "");
}

// ---- Damage the writer never makes ----------------------------------------------------

// The item header of the entry named `name`: its offset in the archive.
std::size_t header_of(const bytes& archive, const std::string& name) {
    // The name follows the 34 fixed bytes and the 14-byte information.
    return find(archive, name) - 48;
}

void set_u32(bytes& archive, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        archive[at + i] = std::uint8_t(value >> (24 - 8 * i));
}

// Refills the item header's check value after a change.
void recheck(bytes& archive, std::size_t header, std::size_t length) {
    archive[header + 32] = archive[header + 33] = 0;
    const std::uint16_t crc = stream::crc16::of(archive.data() + header, length);
    archive[header + 32] = std::uint8_t(crc >> 8);
    archive[header + 33] = std::uint8_t(crc);
}

TEST(Qvx5Archive, OffsetsThatLeadBackEndTheWalk) {
    // A file whose next entry is itself, and a folder whose child's next
    // is the folder: both would be walked forever.
    struct loop_case {
        const char* why;
        const char* entry;
        const char* target;
    } cases[] = {
        {"a file that names itself as next", "self.txt", "self.txt"},
        {"a child that leads back to its folder", "child.txt", "loop"},
        {"a later entry that leads back to the first", "second.txt", "first.txt"},
    };
    for (const loop_case& c : cases) {
        bytes archive = qvx5_maker()
                            .file(windows_item("first.txt"), "1")
                            .file(windows_item("self.txt"), "2")
                            .folder(windows_item("loop"))
                            .file(windows_item("child.txt"), "3")
                            .end()
                            .file(windows_item("second.txt"), "4")
                            .finish();
        const std::size_t entry = header_of(archive, c.entry);
        set_u32(archive, entry + 22, std::uint32_t(header_of(archive, c.target)));
        recheck(archive, entry, 48 + std::string(c.entry).size());
        EXPECT_EQ(extract(archive, "loops"), "format::qvx5::archive exception: entry offsets revisit an entry.")
            << c.why;
    }
}

TEST(Qvx5Archive, OffsetsAtOrBeyondTheEndAreDamage) {
    // A walk that stopped there would report success with the entries
    // after it never extracted. Chains that end with 0, as every sound
    // layout does, are read as before (the other tests).
    struct end_case {
        const char* why;
        const char* entry;
        std::int64_t past_end;  // the next offset, from the archive's size
    } cases[] = {
        {"a top-level file naming the archive's size", "first.txt", 0},
        {"a top-level file naming an offset far beyond", "first.txt", 100000},
        {"a child naming the archive's size", "child.txt", 0},
    };
    for (const end_case& c : cases) {
        bytes archive = qvx5_maker()
                            .file(windows_item("first.txt"), "1")
                            .folder(windows_item("folder"))
                            .file(windows_item("child.txt"), "2")
                            .end()
                            .file(windows_item("last.txt"), "3")
                            .finish();
        const std::size_t entry = header_of(archive, c.entry);
        set_u32(archive, entry + 22, std::uint32_t(archive.size() + c.past_end));
        recheck(archive, entry, 48 + std::string(c.entry).size());
        EXPECT_EQ(extract(archive, "past_end"),
                  "format::qvx5::archive exception: damaged archive: an entry offset points beyond its end.")
            << c.why;
        stream::memory_input in(archive);
        qvx5::archive reader(in, in, yo::path(any::string("test.qvx")));
        EXPECT_THROW(reader.list(), format::exception) << c.why;
    }
    // The archive header's first offset likewise.
    bytes archive = qvx5_maker().file(windows_item("first.txt"), "1").finish();
    set_u32(archive, 88, std::uint32_t(archive.size()));
    EXPECT_NE(extract(archive, "past_end").find("damaged archive"), std::string::npos);
}

TEST(Qvx5Archive, AFileWhoseDataFailIsNotLeftBehind) {
    // Written under a temporary name and put in place only when its check
    // value matched: a new file is not made, an old one the recipient
    // agreed to replace stays as it was (with its attributes), and no
    // temporary file is left.
    const yo::path root = test_folder("staged");
    std::filesystem::remove_all(test_support::native_path(root));
    const auto damaged = [](const char* name) {
        bytes archive = qvx5_maker().file(windows_item("good.txt"), "good").file(windows_item(name), "stored data").finish();
        archive[find(archive, "stored data")] ^= 0x20;
        return archive;
    };
    const auto crc_error = [](const char* name) {
        return "format::qvx5::item_reader exception: " + std::string(name) + ": CRC mismatch, data is invalid.";
    };
    writer::item old_item = windows_item("old.txt");
    old_item.header.flags |= qvx5::flag_locked;
    ASSERT_EQ(extract(qvx5_maker().file(std::move(old_item), "the recipient's file").finish(), "staged"), "");
    EXPECT_EQ(extract(damaged("new.txt"), "staged"), crc_error("new.txt"));
    EXPECT_EQ(extract(damaged("old.txt"), "staged"), crc_error("old.txt"));
    EXPECT_EQ(read_back(root, "old.txt"), "the recipient's file");
    EXPECT_TRUE(read_only(under(root, "old.txt")));
    EXPECT_EQ(test_support::names_in(root), (std::vector<std::string>{"good.txt", "old.txt"}));
    // A sound file replaces the old, read-only one.
    ASSERT_EQ(extract(qvx5_maker().file(windows_item("old.txt"), "replaced").finish(), "staged"), "");
    EXPECT_EQ(read_back(root, "old.txt"), "replaced");
}

TEST(Qvx5Archive, DamagedHeadersAndDataAreReported) {
    struct damage_case {
        const char* why;
        std::size_t (*where)(const bytes&);
        std::uint8_t change;
        const char* error;
    } cases[] = {
        {"a changed byte in an item header",
         [](const bytes& a) { return header_of(a, "file.txt") + 14; }, 0x01,
         "format::qvx5::item_header exception: bad header CRC."},
        {"a changed byte in a Windows header",
         [](const bytes& a) { return find(a, "file.txt") + 8 + 4; }, 0x02,
         "format::qvx5::windows_header exception: bad header CRC."},
        {"a changed data byte",
         [](const bytes& a) { return find(a, "stored data"); }, 0x20,
         "format::qvx5::item_reader exception: file.txt: CRC mismatch, data is invalid."},
        {"a name that is not UTF-8",
         [](const bytes& a) { return find(a, "file.txt") + 1; }, 'i' ^ 0xC3,
         "algorithm::unicode::utf8_coder exception: invalid character in a UTF8 pair."},
    };
    for (const damage_case& c : cases) {
        bytes archive = qvx5_maker().file(windows_item("file.txt", 0x20), "stored data").finish();
        archive[c.where(archive)] ^= c.change;
        EXPECT_EQ(extract(archive, "damaged"), c.error) << c.why;
    }
}

TEST(Qvx5Archive, ZeroCheckValuesAreNotChecked) {
    // Every check value 0: changed bytes pass, as the format allows.
    writer::item item = windows_item("unchecked.txt");
    item.item_check = qvx5::check_mode::unchecked;
    item.system_check = qvx5::check_mode::unchecked;
    item.data_check = false;
    bytes archive = qvx5_maker().file(std::move(item), "stored data").finish();
    archive[header_of(archive, "unchecked.txt") + 14] ^= 0x01;  // the first date
    archive[find(archive, "stored data")] ^= 0x20;
    ASSERT_EQ(extract(archive, "unchecked"), "");
    EXPECT_EQ(read_back(test_folder("unchecked"), "unchecked.txt"), "Stored data");
}

// The fork's data check value counts for method 13 (and stored forks,
// above) but never for method 15, whose stream carries its own CRC-32: a
// wrong non-zero value there is no damage. A method-13 fork that fails it
// is reported after its bytes were written.
TEST(Qvx5Archive, AWrongForkCheckValueFailsMethod13AndIsIgnoredForMethod15) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i % 97) + "\r\n";
    for (const auto& [method, error] :
         {std::pair<std::uint8_t, std::string>{
              qvx5::method_isp, "format::qvx5::item_reader exception: forked.txt: CRC mismatch, data is invalid."},
          std::pair<std::uint8_t, std::string>{qvx5::method_quorvel, ""}}) {
        const std::string folder = "fork check " + std::to_string(method);
        writer::item item = windows_item("forked.txt");
        item.item_check = qvx5::check_mode::unchecked;  // the changed field must not fail the header
        bytes archive = qvx5_maker({}, 0, {method, std::nullopt}).file(std::move(item), text).finish();
        const std::size_t check = header_of(archive, "forked.txt") + 34 + 8;
        ASSERT_NE(archive[check] << 8 | archive[check + 1], 0) << "the writer stored a check value";
        archive[check] ^= 0x5A;
        ASSERT_NE(archive[check] << 8 | archive[check + 1], 0);
        std::filesystem::remove_all(std::filesystem::path("qvx5_test_out") / folder);  // an earlier run's file
        EXPECT_EQ(extract(archive, folder), error) << int(method);
        // A file whose check fails is not left behind.
        if (error.empty())
            EXPECT_EQ(read_back(test_folder(folder), "forked.txt"), text) << int(method);
        else
            EXPECT_FALSE(exists(test_folder(folder), "forked.txt")) << int(method);
    }
}

// The fork's uncompressed size is what its data must decode to, whatever
// the check value says: more or fewer bytes are damage, and no file is left.
// (A stored fork moves exactly its size and reads no further.)
TEST(Qvx5Archive, ForksThatDecodeToAnotherSizeThanStatedAreDamaged) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i % 97) + "\r\n";
    struct size_case {
        std::uint8_t method;
        std::int64_t change;  // to the stated size
        const char* why;
    } cases[] = {
        {qvx5::method_isp, -1, "method 13, one byte more than stated"},
        {qvx5::method_isp, +1, "method 13, one byte fewer than stated"},
        {qvx5::method_quorvel, -1000, "method 15, whose own CRC-32 checks out, more than stated"},
        {qvx5::method_quorvel, +1, "method 15, fewer than stated"},
    };
    for (const size_case& c : cases) {
        const std::string folder = "sized " + std::to_string(c.method) + " " + std::to_string(c.change);
        writer::item item = windows_item("sized.txt");
        item.item_check = qvx5::check_mode::unchecked;  // the changed field must not fail the header
        bytes archive = qvx5_maker({}, 0, {c.method, std::nullopt}).file(std::move(item), text).finish();
        set_u32(archive, header_of(archive, "sized.txt") + 34, std::uint32_t(std::int64_t(text.size()) + c.change));
        std::filesystem::remove_all(std::filesystem::path("qvx5_test_out") / folder);
        EXPECT_EQ(extract(archive, folder),
                  "format::qvx5::item_reader exception: sized.txt: CRC mismatch, data is invalid.")
            << c.why;
        EXPECT_FALSE(exists(test_folder(folder), "sized.txt")) << c.why;
    }
}

// Encrypted forks in an archive without password check data (flag 80
// cleared): the handler is never asked, and the forks are decrypted with
// the key of the empty password, so only forks encrypted with it come out.
TEST(Qvx5Archive, EncryptedForksWithoutCheckDataUseTheEmptyPassword) {
    const std::string text(4000, 'q');
    for (std::uint8_t method : {qvx5::method_stored, qvx5::method_isp, qvx5::method_quorvel}) {
        for (const std::string password : {"", "secret"}) {
            const std::string folder =
                "no check " + std::to_string(method) + (password.empty() ? " empty" : " " + password);
            bytes archive = qvx5_maker({}, 0, {method, password}).file(windows_item("e.txt"), text).finish();
            ASSERT_TRUE(archive[83] & qvx5::archive_password);
            archive[83] &= std::uint8_t(~qvx5::archive_password);
            recording_handler handler;
            const std::string error = extract(archive, folder, &handler);
            EXPECT_EQ(handler.password_calls, 0) << folder;
            if (password.empty()) {
                EXPECT_EQ(error, "") << folder;
                EXPECT_EQ(read_back(test_folder(folder), "e.txt"), text) << folder;
            } else if (method == qvx5::method_stored) {
                EXPECT_EQ(error, "format::qvx5::item_reader exception: e.txt: CRC mismatch, data is invalid.");
            } else {
                EXPECT_NE(error, "") << folder << ": decoded from the wrong key stream";
            }
        }
    }
}

TEST(Qvx5Archive, ForksThatEndEarlyAreDamaged) {
    bytes archive = qvx5_maker().file(windows_item("short.txt"), "twelve bytes").finish();
    archive.resize(archive.size() - 4);
    set_u32(archive, 84, std::uint32_t(archive.size()));  // the archive size
    EXPECT_EQ(extract(archive, "short"), "stream::safe_input exception: short.txt: unexpected end of file.");
}

}  // namespace
