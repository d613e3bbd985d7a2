// An archive of more than 4 GiB (ZIP64, written sparsely by Python's
// zipfile) built quietly into a SEA: nothing of it may be cut. The SEA is
// stub, block and the whole archive; seatool on the host reads it back and
// checks every entry. The big files are removed at the end.
#include <gtest/gtest.h>

#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;

#if defined(ZIP_STUB) && defined(HOST_SEATOOL)

std::uint64_t file_size(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return std::uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

std::string read_range(const std::string& path, std::uint64_t offset, std::uint32_t count) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes(count, '\0');
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(offset);
    DWORD done = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !ReadFile(file, bytes.data(), count, &done, nullptr))
        done = 0;
    CloseHandle(file);
    bytes.resize(done);
    return bytes;
}

bool has_free_space(const std::string& folder, unsigned gibibytes) {
    ULARGE_INTEGER free_bytes{};
    return GetDiskFreeSpaceExA(folder.c_str(), &free_bytes, nullptr, nullptr) &&
           free_bytes.QuadPart >= std::uint64_t(gibibytes) << 30;
}

// folder\big.zip, over 4 GiB and sparse (make_big_zip.py).
bool make_big_zip(const std::string& folder) {
    return guidriver::run_on_host("cd '" + guidriver::unix_path(folder) + "' && /usr/bin/python3 '" TOLVEX_SOURCE_DIR
                                  "/tests/builder/make_big_zip.py' big.zip",
                                  folder, 600000) == 0;
}

// Removes the big files whatever way the test ends.
struct big_files {
    std::string folder;
    ~big_files() { remove_tree(folder); }
};

TEST(BigArchive, AnArchiveOver4GiBIsCopiedWhole) {
    big_files cleanup{work_folder("big archive")};
    const std::string& folder = cleanup.folder;
    // The temporary SEA and the SEA itself are written in full (the archive
    // is sparse): about 9 GiB at the peak.
    if (!has_free_space(folder, 12))
        GTEST_SKIP() << "needs 12 GiB of free disk space";
    const std::string archive = folder + "\\big.zip";
    ASSERT_TRUE(make_big_zip(folder));
    const std::uint64_t archive_size = file_size(archive);
    ASSERT_GT(archive_size, 4ull << 30);

    // The profile by its path: this case runs beside programs that change
    // the prefix's saved profiles (it takes no desktop of its own).
    const std::string profile = folder + "\\Big.txt";
    write_file(profile, profile_text({"Tolvex Profile, 1.0.0", "PANEL_ID=prop",
                                      "SEA_TARGET=Place created SEA in same folder as archive",
                                      "REPLACE_EXISTING_SEA=CHECKED", "EXPANSION_PATH=" + folder + "\\out",
                                      "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED", "PANEL_END"}));
    guidriver::process run(quoted(tolvex_exe()) + " " + quoted(archive) + " -quiet -profile " + quoted(profile));
    ASSERT_EQ(run.wait_exit(900000), 0u);
    const std::string sea = folder + "\\big.exe";

    // Stub, block, archive: exactly, and the archive's end is the SEA's end.
    const std::string stub = read_file(windows_path(ZIP_STUB));
    ASSERT_FALSE(stub.empty());
    const std::string head = read_range(sea, 0, std::uint32_t(stub.size() + 64 * 1024));
    ASSERT_EQ(head.compare(0, stub.size(), stub), 0);
    settings::memory_source source(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
    const auto block = settings::load_block(source, stub.size());
    ASSERT_TRUE(block);
    EXPECT_EQ(file_size(sea), block->archive_start() + archive_size);
    constexpr std::uint32_t mebibyte = 1 << 20;
    EXPECT_TRUE(read_range(sea, file_size(sea) - mebibyte, mebibyte) ==
                read_range(archive, archive_size - mebibyte, mebibyte));
    EXPECT_TRUE(read_range(sea, block->archive_start(), 4096) == read_range(archive, 0, 4096));
    DeleteFileA(archive.c_str());

    // The host's reader finds both entries, the one past 4 GiB included,
    // and checks their CRCs.
    EXPECT_EQ(guidriver::run_on_host("'" HOST_SEATOOL "' test --quiet '" + guidriver::unix_path(sea) + "' >'" +
                              guidriver::unix_path(folder) + "/test.txt' 2>&1",
                          folder, 900000),
              0)
        << read_file(folder + "\\test.txt");
}

// Create shows a bar with Cancel for so large an archive; Cancel leaves no
// SEA, no copy beside the target and no temporary SEA, and the builder's
// window works on (a second Create is possible at once).
TEST(BigArchive, CancelLeavesNoSeaAndTheBuilderWorking) {
    big_files cleanup{work_folder("big archive cancel")};
    const std::string& folder = cleanup.folder;
    if (!has_free_space(folder, 6))
        GTEST_SKIP() << "needs 6 GiB of free disk space";
    ASSERT_TRUE(make_big_zip(folder));
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::size_t temporary_before = matching(temp, "SEA_*.exe").size();

    builder b;
    ASSERT_TRUE(b.started());
    ASSERT_TRUE(b.aim_beside(folder + "\\big.zip", folder + "\\out"));
    b.click_create();
    // The builder pumps its messages only between two 1-MiB writes, which
    // a disk still writing the last test's gibibytes can hold for seconds:
    // the caption is read without asking the builder, and given time.
    HWND box = nullptr;
    ASSERT_TRUE(guidriver::wait_until(
        [&] {
            for (HWND window : guidriver::top_windows(b.pid()))
                if (guidriver::caption(window) == "Creating SEA...")
                    box = window;
            return box != nullptr;
        },
        120000));
    EXPECT_FALSE(IsWindowEnabled(b.main())) << "Create can be started twice";
    ASSERT_TRUE(guidriver::click(box, IDCANCEL));
    ASSERT_TRUE(guidriver::wait_gone(box, 60000));
    ASSERT_TRUE(b.settle());
    EXPECT_TRUE(no_box(b.pid())) << "a Cancel is no failure to report";
    EXPECT_TRUE(IsWindowEnabled(b.main()));
    EXPECT_EQ(matching(folder, "*.exe").size(), 0u);
    EXPECT_EQ(matching(folder, ".~SEA*").size(), 0u);
    EXPECT_EQ(matching(temp, "SEA_*.exe").size(), temporary_before);
    EXPECT_TRUE(exists(folder + "\\big.zip"));
}

#endif

}  // namespace
