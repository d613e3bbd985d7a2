// The format library every reader shares: which entry names are safe, where
// an entry lands, the folders made for it, how an entry's file is written,
// and how a file is opened as a SEA or a plain archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "foundation/format/entry_names.h"
#include "foundation/format/folders.h"
#include "foundation/format/sea.h"
#include "foundation/format/staged_file.h"
#include "foundation/un/exception.h"
#include "foundation/yo/item.h"
#include "settings/block.h"
#include "tests/support/pe_image.h"

namespace {

using bytes = std::vector<std::uint8_t>;

yo::path entry(const std::string& name) {
    yo::path path(any::string(name), L"/");
    if (!name.empty() && name.back() == '/')
        path.remove_last();  // a folder entry's name, as the readers keep it
    return path;
}

// Names as a ZIP entry gives them (split at "/" only); every row is one way
// out of the destination, or a near miss that must stay allowed.
TEST(EntryNames, OnlyNamesThatStayInsideAreAccepted) {
    struct name_case {
        const char* name;
        bool safe;
    } cases[] = {
        {"a.txt", true},          {"dir/sub/a.txt", true},   {"dir/", true},
        {"./a.txt", true},        {"a..b.txt", true},        {"..a", true},
        {"dir\\a.txt", true},     {"-", true},               {"", true},
        {"../a.txt", false},      {"dir/../../a.txt", false}, {"..", false},
        {"/etc/passwd", false},   {"//server/share/a", false}, {"\\a.txt", false},
        {"..\\a.txt", false},     {"dir\\..\\..\\a.txt", false}, {"C:/a.txt", false},
        {"C:a.txt", false},       {"a.txt:stream", false},   {"dir/.../a.txt", false},
        {"dir/.. /a.txt", false},  {"NUL", false},           {"dir/con.txt", false},
        {"dir\\Com1 .log", false}, {"lpt9", false},          {"CONOUT$", false},
        {"console.txt", true},     {"com10", true},           {"dir/nul/", false},
    };
    for (const auto& c : cases) {
        const yo::path name = entry(c.name);
        EXPECT_EQ(format::is_safe_entry_name(name), c.safe) << c.name;
        if (c.safe)
            continue;
        try {
            format::check_entry_name(name, c.name, "format::zip::archive");
            ADD_FAILURE() << "accepted " << c.name;
        } catch (const format::exception& e) {
            EXPECT_EQ(e.message(), std::string("format::zip::archive exception: unsafe entry name \"") + c.name + "\".");
        }
    }
}

// The system ends a name at a NUL character: what follows it must not hide a
// parent reference (or anything else) in front of it.
TEST(EntryNames, ANulCharacterMakesANameUnsafe) {
    yo::path name(any::string(std::wstring(L"dir/..\0x", 8)), L"/");
    EXPECT_FALSE(format::is_safe_entry_name(name));
    name = yo::path(any::string(std::wstring(L"a\0b.txt", 7)), L"/");
    EXPECT_FALSE(format::is_safe_entry_name(name));
}

// Every port name the system keeps for a device, and near misses that are
// ordinary names.
TEST(EntryNames, EveryReservedPortNameIsADevice) {
    struct port_case {
        const wchar_t* name;
        bool device;
        const char* reason;
    } cases[] = {
        {L"COM0", true, "port 0 is reserved too"},
        {L"lpt0.txt", true, "with an extension, in any case"},
        {L"COM\u00B9", true, "superscript one"},
        {L"dir/LPT\u00B2.log", true, "superscript two, in a folder"},
        {L"com\u00B3 ", true, "superscript three, a trailing blank"},
        {L"COM\u2074", false, "superscript four is an ordinary character"},
        {L"LPT\u00BD", false, "a fraction is no digit"},
        {L"COM10", false, "two digits"},
    };
    for (const port_case& c : cases)
        EXPECT_EQ(format::is_safe_entry_name(yo::path(any::string(c.name), L"/")), !c.device) << c.reason;
}

TEST(TargetPath, NamesBelowTheDestinationAndTheStemForUnnamedEntries) {
    struct target_case {
        const char* reason;
        const char* name;
        const char* archive;
        const char* target;
    } cases[] = {
        {"components joined under the destination", "docs/a.txt", "x.zip", "dest\\docs\\a.txt"},
        {"an empty name takes the archive's stem", "", "photos.zip", "dest\\photos"},
        {"so does a stream from standard input", "-", "photos.zip", "dest\\photos"},
        {"an archive without a stem gives a fixed name", "-", ".zip", "dest\\unnamed"},
        {"\"-\" inside a folder is an ordinary name", "a/-", "photos.zip", "dest\\a\\-"},
    };
    for (const auto& c : cases) {
        const yo::path target =
            format::target_path(yo::path(any::string("dest")), entry(c.name), yo::path(any::string(c.archive)));
        EXPECT_EQ(target.join().narrow(), c.target) << c.reason;
    }
}

// The system takes no path longer than 32767 UTF-16 units: an entry whose
// target is longer is refused before any folder is made for it.
TEST(TargetPath, ATargetLongerThanTheSystemTakesIsRefused) {
    const std::string astral = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const auto repeated = [](const std::string& piece, std::size_t times) {
        std::string text;
        for (std::size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    struct length_case {
        const char* reason;
        std::string name;  // below "dest", 4 units and a separator
        bool refused;
    } cases[] = {
        {"the longest the system takes", repeated("a", 32762), false},
        {"one unit more", repeated("a", 32763), true},
        {"separators count", repeated("a/", 16381) + "a", true},
        {"a character beyond the basic plane counts twice", repeated(astral, 16381) + "a", true},
        {"the same in fewer units", repeated(astral, 16380) + "aa", false},
    };
    for (const length_case& c : cases) {
        const yo::path target = format::target_path(yo::path(any::string("dest")),
                                                     yo::path(any::string::from_utf8(c.name), L"/"), yo::path());
        try {
            format::check_target_path(target, "shown", "format::zip::archive");
            EXPECT_FALSE(c.refused) << c.reason;
        } catch (const format::exception& e) {
            EXPECT_TRUE(c.refused) << c.reason;
            EXPECT_EQ(e.message(), "format::zip::archive exception: unsafe entry name \"shown\".") << c.reason;
        }
    }
}

// Folders below the test's working directory, removed again at the end.
class CreateDirectories : public ::testing::Test {
protected:
    static constexpr const char* root = "format_test.tmp";
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    static void clean() {
        yo::file(at("a\\file")).data().remove(false);
        for (const char* name : {"a\\b\\c", "a\\b", "a"})
            yo::directory(at(name)).remove(false);
        yo::directory(yo::path(any::string(root))).remove(false);
    }
    static yo::path at(const std::string& name) { return yo::path(any::string(std::string(root) + "\\" + name)); }
    static std::vector<std::string> texts(const std::vector<yo::path>& paths) {
        std::vector<std::string> out;
        for (const yo::path& p : paths)
            out.push_back(p.join().narrow());
        return out;
    }
};

TEST_F(CreateDirectories, MakesMissingLevelsFromTheOutsideInAndListsThem) {
    yo::directory(yo::path(any::string(root))).create(false);
    std::vector<yo::path> created;
    format::create_directories(at("a\\b\\c\\"), &created);  // a trailing separator names the same folder
    EXPECT_TRUE(yo::directory(at("a\\b\\c")).is_directory());
    EXPECT_EQ(texts(created), (std::vector<std::string>{at("a").join().narrow(), at("a\\b").join().narrow(),
                                                          at("a\\b\\c").join().narrow()}));

    created.clear();
    format::create_directories(at("a\\b\\c"), &created);
    EXPECT_TRUE(created.empty()) << "nothing was missing";
}

TEST_F(CreateDirectories, ALevelThatCannotBeMadeRaisesAndKeepsWhatWasMade) {
    yo::directory(yo::path(any::string(root))).create(false);
    std::vector<yo::path> created;
    format::create_directories(at("a"), &created);
    yo::file blocker(at("a\\file"));
    blocker.create(true);
    blocker.data().close(true);
    created.clear();
    EXPECT_THROW(format::create_directories(at("a\\file\\x"), &created), un::exception);
    EXPECT_TRUE(created.empty());
}

// A new file goes straight under its own name; a file the recipient has is
// left as it was until the new one is put in place, and kept when it never
// is.
TEST(StagedFile, WritesANewFileInPlaceAndReplacesAnOldOneOnlyWhenPlaced) {
    namespace fs = std::filesystem;
    const fs::path root = "staged_test.tmp";
    fs::remove_all(root);
    fs::create_directory(root);
    const auto names = [&] {
        std::vector<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(root))
            found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto text = [&](const char* name) {
        std::ifstream in(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto target = [&](const char* name) { return yo::path(any::string((root / name).string())); };

    {
        format::staged_file staged(target("a.txt"), false);
        staged.data().write("new", 3);
        EXPECT_EQ(names(), std::vector<std::string>{"a.txt"}) << "a new file needs no temporary name";
        staged.put_in_place();
    }
    EXPECT_EQ(text("a.txt"), "new");

    for (bool place : {false, true}) {
        format::staged_file staged(target("a.txt"), false);
        staged.data().write("newer", 5);
        staged.data().flush(true);
        EXPECT_EQ(text("a.txt"), "new") << "the old file stays until the new one is placed";
        EXPECT_EQ(names().size(), 2u);
        if (place)
            staged.put_in_place();
    }
    EXPECT_EQ(text("a.txt"), "newer");

    { format::staged_file unplaced(target("b.txt"), false); }
    { format::staged_file kept(target("c.txt"), true); }
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "c.txt"}));
    fs::remove_all(root);
}

// A file that cannot be created is reported under the name the recipient
// asked for: only a name already taken makes a temporary file, and a
// temporary file that cannot be made is still the target's failure (the
// fixtures' taken_names: old.txt beside every temporary name, which the
// failed run leaves as they were).
TEST(StagedFile, AFailedCreateNamesTheTarget) {
    namespace fs = std::filesystem;
    const fs::path root = "staged_fail.tmp";
    fs::remove_all(root);
    fs::create_directory(root);
    std::ofstream(root / "file") << "x";
    std::ofstream(root / "old.txt") << "old";
#ifdef _WIN32
    const fs::path full = fs::path("Z:" TOLVEX_FIXTURES) / "taken_names";  // the host's root under Wine
#else
    const fs::path full = fs::path(TOLVEX_FIXTURES) / "taken_names";
#endif
    ASSERT_TRUE(fs::exists(full / ".~9999.tmp"));
    const struct {
        const char* reason;
        fs::path target;
    } cases[] = {
        {"its folder is missing: no file to stage beside", root / "missing" / "a.txt"},
        {"its folder is a file", root / "file" / "a.txt"},
        {"a name longer than the file system takes, where a short temporary name would fit: nothing stands in for it",
         root / std::string(300, 'n')},
        {"every temporary name beside an old file is taken", full / "old.txt"},
    };
    for (const auto& c : cases) {
        const yo::path target(any::string(c.target.string()));
        std::string message = "no exception";
        try {
            format::staged_file staged(target, false);
        } catch (const un::exception& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("\"" + target.join().system() + "\""), std::string::npos) << c.reason << ": " << message;
        EXPECT_EQ(message.find(".~"), std::string::npos) << c.reason << ": " << message;
    }
    {  // the old file kept, and nothing added beside it
        std::ifstream old(full / "old.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(full), fs::directory_iterator()), 10001);
    fs::remove_all(root);
}

// A SEA in memory: a stub of 1024 bytes, a settings block, then the archive.
bytes make_sea(const std::string& archive, bool damage_block = false) {
    settings::memory_sink sink;
    settings::block_writer writer(sink);
    writer.write_chunk(settings::tag_prop, [](settings::payload_writer& out) { return out.write_text("title"); });
    writer.finish();
    bytes sea(1024, 0);
    sea.insert(sea.end(), sink.bytes().begin(), sink.bytes().end());
    if (damage_block)
        sea.back() ^= 0x01;
    sea.insert(sea.end(), archive.begin(), archive.end());
    return sea;
}

// A ZIP whose first entry stores `data` as it is.
bytes plain_zip_storing(const bytes& data) {
    bytes zip = {'P', 'K', 3, 4};
    zip.resize(30);
    zip.insert(zip.end(), data.begin(), data.end());
    return zip;
}

// A file in memory that counts the bytes read from it.
class counting_source : public settings::byte_source {
public:
    explicit counting_source(bytes file) : file_(std::move(file)), inner_(file_) {}
    std::size_t read_at(std::uint64_t position, void* buffer, std::size_t count) override {
        const std::size_t got = inner_.read_at(position, buffer, count);
        read += got;
        return got;
    }
    std::uint64_t size() override { return inner_.size(); }
    std::uint64_t read = 0;

private:
    bytes file_;
    settings::memory_source inner_;
};

TEST(InspectSea, FindsTheBlockTheArchiveStartAndItsKind) {
    const std::string qvx5 = "Packrite archive2001 rest of the header";
    const std::string zip = "PK\3\4 whatever a ZIP holds";
    struct sea_case {
        const char* reason;
        bytes file;
        bool block_found;
        bool block_loaded;
        bool after_block;
        format::archive_kind kind;
    } cases[] = {
        {"a plain ZIP", bytes(zip.begin(), zip.end()), false, false, false, format::archive_kind::zip},
        {"a plain QVX5 archive", bytes(qvx5.begin(), qvx5.end()), false, false, false, format::archive_kind::qvx5},
        {"a ZIP SEA", make_sea(zip), true, true, true, format::archive_kind::zip},
        {"a QVX5 SEA", make_sea(qvx5), true, true, true, format::archive_kind::qvx5},
        {"a block that fails its checksum is no block", make_sea(qvx5, true), true, false, false,
         format::archive_kind::zip},
        {"a plain ZIP that stores a SEA", plain_zip_storing(make_sea(qvx5)), false, false, false,
         format::archive_kind::zip},
    };
    for (auto& c : cases) {
        settings::memory_source source(c.file);
        const format::sea_contents sea = format::inspect_sea_or_archive(source);
        EXPECT_EQ(sea.block_position.has_value(), c.block_found) << c.reason;
        EXPECT_EQ(sea.block.has_value(), c.block_loaded) << c.reason;
        EXPECT_EQ(sea.kind, c.kind) << c.reason;
        if (c.after_block)
            EXPECT_EQ(sea.archive_start, 1024 + sea.block->size()) << c.reason;
        else
            EXPECT_EQ(sea.archive_start, 0u) << c.reason;
    }
}

// A plain archive is known by its first bytes: inspecting a large one reads
// a few bytes, not the whole file in search of a block.
TEST(InspectSea, ReadsOnlyTheHeadOfAPlainArchive) {
    const std::string qvx5 = "Packrite archive2001 rest of the header";
    for (bytes file : {plain_zip_storing(bytes(1 << 20, 0)), bytes(qvx5.begin(), qvx5.end())}) {
        file.resize(1 << 20);
        counting_source source(file);
        format::inspect_sea_or_archive(source);
        EXPECT_LE(source.read, 64u) << std::string(file.begin(), file.begin() + 4);
    }
    counting_source sea(make_sea("PK\3\4 a ZIP"));
    EXPECT_TRUE(format::inspect_sea_or_archive(sea).block);
}

// Where a signed SEA's signature starts: only a PE image whose security
// directory is set and lies inside the file has one.
TEST(SignatureStart, IsTheSecurityDirectoryOfAPeImage) {
    using test_support::pe_image;
    bytes zip_alone{'P', 'K', 5, 6};
    zip_alone.resize(22);
    bytes stray_mz = pe_image(0, 0, 64);
    stray_mz[0x3C] = 0xF0;  // e_lfanew beyond the file
    struct signature_case {
        const char* reason;
        bytes file;
        std::optional<std::uint64_t> start;
    } cases[] = {
        {"a signed PE32 program", pe_image(4096, 2048, 6144), 4096},
        {"a signed PE32+ program", pe_image(4096, 2048, 6144, 0x20B), 4096},
        {"a signature of any length, ending at the file's end", pe_image(1024, 90000, 91024), 1024},
        {"an unsigned program", pe_image(0, 0, 6144), std::nullopt},
        {"a directory reaching beyond the file (cut short)", pe_image(4096, 2048, 5000), std::nullopt},
        {"too few directories to hold a security entry", pe_image(4096, 2048, 6144, 0x10B, 4), std::nullopt},
        {"an unknown optional header", pe_image(4096, 2048, 6144, 0x107), std::nullopt},
        {"a plain archive", zip_alone, std::nullopt},
        {"\"MZ\" pointing nowhere", stray_mz, std::nullopt},
    };
    for (auto& c : cases) {
        settings::memory_source source(c.file);
        EXPECT_EQ(format::signature_start(source), c.start) << c.reason;
    }
}

}  // namespace
