// The assembly library: the names a SEA is given, the icon patch, the bytes
// of a SEA and the placing rules, each a table of the cases that matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assembly/icon.h"
#include "assembly/names.h"
#include "assembly/sea.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

// A scratch folder below the working directory, emptied first; its path as
// the library takes it (UTF-8).
std::string scratch(const char* name) {
    const fs::path folder = fs::current_path() / "assembly_scratch" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const std::string& path) {
    return test_support::file_bytes<std::string>(path);
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void put32(bytes& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = std::uint8_t(value >> (8 * i));
}

// An icon file of the builder's layout whose image bytes count up from
// `seed`, so a patched stub shows which file's image it took.
bytes icon_file(std::uint8_t seed) {
    bytes file(assembly::icon_file_size, 0);
    file[2] = 1;
    file[4] = 1;
    file[6] = file[7] = 32;
    file[10] = 1;
    file[12] = 32;
    put32(file, 14, assembly::icon_image_size);
    put32(file, 18, assembly::icon_image_offset);
    put32(file, 22, 40);
    put32(file, 26, 32);
    put32(file, 30, 64);
    file[34] = 1;
    file[36] = 32;
    for (std::size_t i = 62; i < file.size(); ++i)
        file[i] = std::uint8_t(seed + i);
    return file;
}

// A stand-in stub: filler, then the bitmap header of a 32x32 32-bit image
// (as the stub's resources hold it) and its image, then more filler.
bytes stub_with_image(std::size_t at, int bits = 32) {
    bytes stub(at + assembly::icon_image_size + 100, 'S');
    const bytes image = icon_file(7);
    std::copy(image.begin() + assembly::icon_image_offset, image.end(), stub.begin() + std::ptrdiff_t(at));
    stub[at + 14] = std::uint8_t(bits);
    return stub;
}

std::string text(const bytes& b) { return {b.begin(), b.end()}; }

TEST(AssemblyNames, UniqueNamesNumberInFrontOfTheExtension) {
    const std::string folder = scratch("unique");
    for (const char* name : {"data.exe", "data_1.exe", "plain", "long.extension8", "seven.abcdefg"})
        write_file(folder + "/" + name, "x");
    fs::create_directory(folder + "/a.b");
    write_file(folder + "/a.b/file", "x");

    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"fresh.exe", "fresh.exe"},                // nothing there: unchanged
        {"data.exe", "data_2.exe"},                // data.exe and data_1.exe exist
        {"plain", "plain_1"},                      // no extension
        {"long.extension8", "long.extension8_1"},  // over seven characters: no extension
        {"seven.abcdefg", "seven_1.abcdefg"},      // seven characters still count
        {"a.b/file", "a.b/file_1"},                // a dot in a folder name is no extension
        {"a.b", "a_1.b"},                          // a folder counts as taken too
    };
    for (const auto& c : cases)
        EXPECT_EQ(assembly::unique_name(folder + "/" + c.given), folder + "/" + c.expected) << c.given;
}

TEST(AssemblyNames, SeaNamesAndStubs) {
    const struct {
        const char* target;
        const char* sea;
    } names[] = {
        {"D:\\Data\\Photos.zip", "D:\\Data\\Photos.exe"},  // a three-letter extension is cut
        {"setup.txt", "setup.exe"},
        {"my.archive", "my.archive.exe"},  // a longer one stays
        {"Report", "Report.exe"},
    };
    for (const auto& c : names)
        EXPECT_EQ(assembly::sea_name(c.target), c.sea) << c.target;

    const struct {
        const char* archive;
        const char* type;  // null: no stub takes it
    } stubs[] = {
        {"a.zip", "ZIP"}, {"A.ZiP", "ZIP"}, {"b.qvx", "QVX5"}, {"dir.zip/b.QVX", "QVX5"}, {"c.7z", nullptr},
        {"zip", nullptr},  // no extension
    };
    for (const auto& c : stubs) {
        const assembly::stub_kind* kind = assembly::stub_for(c.archive);
        EXPECT_EQ(kind ? std::string(kind->type) : std::string("none"), c.type ? c.type : "none") << c.archive;
    }
}

TEST(AssemblyIcon, TheEntryOfTheWantedSizeIsFound) {
    const bytes good = icon_file(1);
    // A second directory entry of the wanted size behind one of another.
    bytes two = good;
    two[4] = 2;
    two.insert(two.begin() + 22, good.begin() + 6, good.begin() + 22);
    two[14] = 0x10;  // the first entry's size no longer matches
    two[18] = two[34] = 38;  // both images moved by 16
    bytes past_end = good;
    past_end.pop_back();
    bytes reserved = good;
    reserved[0] = 1;
    bytes cursor = good;
    cursor[2] = 2;

    const struct {
        const char* why;
        const bytes& file;
        std::uint32_t size, offset;
    } cases[] = {
        {"the builder's own layout", good, 4264, 22},
        {"no entry of that size", good, 4000, 0},
        {"reserved field not 0", reserved, 4264, 0},
        {"a cursor, not an icon", cursor, 4264, 0},
        {"the image would reach past the end", past_end, 4264, 0},
        {"the first entry of that size counts", two, 4264, 38},
    };
    for (const auto& c : cases)
        EXPECT_EQ(assembly::icon_entry_offset(c.file.data(), c.file.size(), c.file.size(), c.size), c.offset)
            << c.why;
}

TEST(AssemblyIcon, OnlyAWholeImageInsideTheStubIsPatched) {
    const bytes icon = icon_file(99);
    const bytes image(icon.begin() + assembly::icon_image_offset, icon.end());
    bytes cut_short = stub_with_image(50);
    cut_short.resize(50 + assembly::icon_image_size - 1);
    bytes two_images = stub_with_image(10);
    const bytes second = stub_with_image(0);
    two_images.insert(two_images.end(), second.begin(), second.end());

    const struct {
        const char* why;
        bytes stub;
        std::size_t patched_at;  // npos: unchanged
    } cases[] = {
        {"an image in the stub", stub_with_image(300), 300},
        {"only the first image", two_images, 10},
        {"an 8-bit image is not the one", stub_with_image(300, 8), std::string::npos},
        {"an image cut by the stub's end", cut_short, std::string::npos},
        {"no image at all", bytes(5000, 'S'), std::string::npos},
    };
    for (const auto& c : cases) {
        bytes stub = c.stub;
        const bool patched = assembly::patch_icon(stub, icon);
        EXPECT_EQ(patched, c.patched_at != std::string::npos) << c.why;
        bytes expected = c.stub;
        if (patched)
            std::copy(image.begin(), image.end(), expected.begin() + std::ptrdiff_t(c.patched_at));
        EXPECT_TRUE(stub == expected) << c.why;
    }
    // An icon file without an image of the stub's size leaves it alone.
    bytes stub = stub_with_image(300);
    EXPECT_FALSE(assembly::patch_icon(stub, bytes(100, 0)));
    EXPECT_TRUE(stub == stub_with_image(300));
}

TEST(AssemblySea, StubBlockAndArchiveAreWrittenWithProgress) {
    const std::string folder = scratch("write");
    std::string archive_bytes(3 << 20, '\0');  // several copy steps
    for (std::size_t i = 0; i < archive_bytes.size(); ++i)
        archive_bytes[i] = char(i * 7 / 5);
    write_file(folder + "/data.zip", archive_bytes);
    const bytes stub = stub_with_image(64);

    assembly::request request;
    request.archive = folder + "/data.zip";
    request.block = {'B', 'L', 'O', 'C', 'K'};
    std::uint64_t last = 0, total = 0;
    bool rising = true;
    assembly::write_sea(stub, request, folder + "/plain.exe", [&](std::uint64_t done, std::uint64_t all) {
        rising = rising && done > last;
        last = done;
        total = all;
        return true;
    });
    EXPECT_EQ(read_file(folder + "/plain.exe"), text(stub) + "BLOCK" + archive_bytes);
    EXPECT_TRUE(rising);
    EXPECT_EQ(last, total);
    EXPECT_EQ(total, stub.size() + 5 + archive_bytes.size());

    // With an icon the stub's image is the icon's; nothing else moves.
    request.icon = icon_file(3);
    assembly::write_sea(stub, request, folder + "/icon.exe", nullptr);
    bytes patched = stub;
    ASSERT_TRUE(assembly::patch_icon(patched, request.icon));
    EXPECT_EQ(read_file(folder + "/icon.exe"), text(patched) + "BLOCK" + archive_bytes);
}

TEST(AssemblySea, FailuresAndCancelLeaveNoSea) {
    const std::string folder = scratch("failures");
    write_file(folder + "/data.zip", std::string(3 << 20, 'z'));
    write_file(folder + "/old.exe", "an old file of that name");
    const bytes stub(2048, 'S');

    const struct {
        const char* why;
        std::string archive, out;
        bool cancel;
        int error;  // the file_error step, or -1 for a cancel
        bool old_kept;
    } cases[] = {
        {"a missing archive", folder + "/missing.zip", folder + "/old.exe", false, assembly::file_error::opening,
         true},
        {"an output in a missing folder", folder + "/data.zip", folder + "/no/such.exe", false,
         assembly::file_error::writing, true},
        {"cancelled halfway", folder + "/data.zip", folder + "/old.exe", true, -1, false},
    };
    for (const auto& c : cases) {
        write_file(folder + "/old.exe", "an old file of that name");
        assembly::request request;
        request.archive = c.archive;
        int error = -2;
        try {
            assembly::write_sea(stub, request, c.out, [&](std::uint64_t done, std::uint64_t) {
                return !c.cancel || done < (1 << 20);
            });
        } catch (const assembly::file_error& e) {
            error = e.what;
        } catch (const assembly::cancelled&) {
            error = -1;
        }
        EXPECT_EQ(error, c.error) << c.why;
        // Once writing began, the output's old bytes are gone with the
        // half-made SEA: the caller names a file of its own (a temporary one).
        const std::vector<std::string> kept{"data.zip", "old.exe"}, gone{"data.zip"};
        EXPECT_EQ(names_in(folder), c.old_kept ? kept : gone) << c.why;
    }
}

TEST(AssemblySea, PlacingReplacesOrNumbersAndLeavesNoCopy) {
    const std::string folder = scratch("place");
    const std::string made = folder + "/made.sea";
    write_file(made, "NEW SEA");

    const struct {
        const char* why;
        bool replace;
        const char* existing;  // null: nothing in the way
        const char* placed;
    } cases[] = {
        {"a free name", true, nullptr, "data.exe"},
        {"replace: the old SEA goes", true, "data.exe", "data.exe"},
        {"no replace: the SEA is numbered", false, "data.exe", "data_1.exe"},
        {"a folder in the way is never replaced", true, "data.exe/", "data_1.exe"},
    };
    for (const auto& c : cases) {
        const std::string target_folder = scratch("place_target");
        if (c.existing) {
            const std::string existing = c.existing;
            if (existing.back() == '/')
                fs::create_directory(target_folder + "/" + existing.substr(0, existing.size() - 1));
            else
                write_file(target_folder + "/" + existing, "OLD");
        }
        const std::string placed = assembly::place_sea(made, target_folder + "/data.exe", c.replace, nullptr);
        EXPECT_EQ(placed, target_folder + "/" + c.placed) << c.why;
        EXPECT_EQ(read_file(placed), "NEW SEA") << c.why;
        for (const std::string& name : names_in(target_folder))
            EXPECT_EQ(name.find(".~SEA"), std::string::npos) << c.why << ": " << name;
        if (c.existing && !c.replace) {
            EXPECT_EQ(read_file(target_folder + "/data.exe"), "OLD") << c.why;
        }
    }
    EXPECT_EQ(read_file(made), "NEW SEA");  // the caller's file stays the caller's

    // A cancelled copy and a folder that is not there leave nothing behind.
    const std::string target_folder = scratch("place_target");
    write_file(made, std::string(3 << 20, 'x'));
    EXPECT_THROW(assembly::place_sea(made, target_folder + "/data.exe", true, [](auto done, auto) { return done < 1; }),
                 assembly::cancelled);
    EXPECT_TRUE(names_in(target_folder).empty());
    try {
        assembly::place_sea(made, target_folder + "/none/data.exe", true, nullptr);
        ADD_FAILURE() << "placed in a missing folder";
    } catch (const assembly::file_error& e) {
        EXPECT_EQ(e.what, assembly::file_error::writing);
        EXPECT_EQ(e.path, target_folder + "/none/data.exe");
    }
}

}  // namespace
