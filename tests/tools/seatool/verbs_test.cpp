// seatool list and test over archives the real writers made (and a QVX5
// archive and SEA of our writer): the listing and its totals, a clean test,
// a bit flipped inside a compressed entry, wrong and missing passwords,
// and their exit statuses; progress on a terminal (under `script`, a
// pseudo-terminal) and never in a pipe or with --quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/host/real_zip.h"
#include "tests/tools/seatool/seatool_run.h"
#include "tolvex_version.h"

namespace {

using namespace seatool_test;

const fs::path work = build / "tests/tools/seatool/verbs";

std::vector<char> read_bytes(const fs::path& file) {
    return test_support::file_bytes<std::vector<char>>(file);
}

// A copy of `archive` with one bit flipped in the middle of the data of the
// entry `name`, found through its central header (the name's last
// appearance), which has the sizes even when the local header has not.
fs::path flip_bit_in(const fs::path& archive, const std::string& name) {
    std::vector<char> bytes = read_bytes(archive);
    const auto at = std::find_end(bytes.begin(), bytes.end(), name.begin(), name.end());
    EXPECT_NE(at, bytes.end()) << name;
    const auto u16 = [&](std::size_t p) { return unsigned(std::uint8_t(bytes[p])) | unsigned(std::uint8_t(bytes[p + 1])) << 8; };
    const auto u32 = [&](std::size_t p) { return u16(p) | std::uint32_t(u16(p + 2)) << 16; };
    const std::size_t central = std::size_t(at - bytes.begin()) - 46;
    const std::size_t local = u32(central + 42);
    const std::size_t data = local + 30 + u16(local + 26) + u16(local + 28);
    bytes.at(data + u32(central + 20) / 2) ^= 0x10;
    fs::create_directories(work);
    const fs::path damaged = work / ("flipped_" + archive.filename().string());
    std::ofstream(damaged, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return damaged;
}

// The fixtures' tree as a QVX5 archive by seatool, alone and behind a SEA.
fs::path qvx5_archive() {
    fs::create_directories(work);
    const fs::path archive = work / "tree.qvx";
    if (!fs::exists(archive)) {
        EXPECT_EQ(run("qvx5 create " + archive.string() + " " + (fixtures / "tree").string()).status, 0);
    }
    return archive;
}

TEST(SeatoolList, ListsEveryEntryWithTotals) {
    struct list_case {
        fs::path archive;
        const char* line;    // one entry's line, as list prints it
        const char* totals;  // the end of the last line
        const char* reason;
    } cases[] = {
        {fixtures / "infozip_deflated.zip", "     1833400       199502  deflated  2021-03-04 05:06:08  docs/deep/nested/text.txt",
         "7 files, 4 folders", "Info-ZIP: deflated, with its folders"},
        {fixtures / "7zz_stored.zip", "          15           15  stored    2019-12-31 23:59:58  hello.txt", "7 files",
         "7-Zip, stored"},
        {fixtures / "bsdtar_deflated.zip", "docs/deep/nested/noise.bin", "7 files", "bsdtar"},
        {fixtures / "jar_deflated.zip", "docs/readme.md", "7 files", "jar"},
        {qvx5_archive(), "     1833400      1833400  stored    2021-03-04 05:06:08  tree/docs/deep/nested/text.txt",
         "7 files, 5 folders", "QVX5 of our writer"},
    };
    for (const list_case& c : cases) {
        const run_result r = run("list " + c.archive.string());
        EXPECT_EQ(r.status, 0) << c.reason << "\n" << r.output;
        EXPECT_NE(r.output.find(std::string(c.line) + "\n"), std::string::npos) << c.reason << "\n" << r.output;
        EXPECT_NE(r.output.find("     2040343 "), std::string::npos) << c.reason << ": the total size\n" << r.output;
        EXPECT_NE(r.output.find(c.totals), std::string::npos) << c.reason << "\n" << r.output;
    }
    const run_result evil = run("list " + (fixtures / "evil_parent.zip").string());
    EXPECT_EQ(evil.status, 1) << "a refused archive\n" << evil.output;
    EXPECT_EQ(run("list").status, 2);
}

// seatool check: silent and 0 when a SEA of the archive would expand,
// else each entry the stub would refuse (standard output) or why the
// archive cannot be read (standard error), and 1.
TEST(SeatoolCheck, SaysWhatARecipientCouldNotExpand) {
    fs::create_directories(work);
    std::ofstream(work / "words.zip") << "only words, no archive\n";
    {
        std::ofstream pair(work / "make_pair.py");
        pair << "import zipfile\nwith zipfile.ZipFile('" << (work / "pair.zip").string()
             << "', 'w') as z:\n    z.writestr('Read.me', 'a')\n    z.writestr('READ.ME', 'b')\n";
    }
    ASSERT_EQ(run_command("python3 " + (work / "make_pair.py").string()).status, 0);
    struct check_case {
        fs::path archive;
        int status;
        std::string output;  // standard output and error
        const char* reason;
    } cases[] = {
        {fixtures / "infozip_deflated.zip", 0, "", "Info-ZIP, deflated"},
        {fixtures / "7zz_bzip2_methods.zip", 0, "", "BZip2, which the stub reads"},
        {qvx5_archive(), 0, "", "QVX5 of our writer"},
        {fixtures / "7zz_ppmd.zip", 1, "docs/deep/nested/text.txt: PPMd (method 98) is not supported\n",
         "a method the stub does not read"},
        {fixtures / "evil_parent.zip", 1, "unsafe entry name \"../evil.txt\"\n", "a name the stub refuses"},
        {work / "words.zip", 1, "seatool: cannot locate the end header\n", "no archive"},
        {work / "pair.zip", 0, "seatool: warning: \"Read.me\" and \"READ.ME\" are one file on Windows\n",
         "names that differ in letter case only: expanded, one over the other"},
    };
    for (const check_case& c : cases) {
        const run_result r = run("check " + c.archive.string());
        EXPECT_EQ(r.status, c.status) << c.reason;
        EXPECT_EQ(r.output, c.output) << c.reason;
    }
    EXPECT_EQ(run("check").status, 2);
}

TEST(SeatoolTest, ChecksEveryEntryAndNamesTheDamagedOnes) {
    const fs::path sea = work / "tree_qvx5_sea.exe";
    fs::create_directories(work);
    std::ofstream(work / "stub.bin", std::ios::binary) << std::string(4096, '\0');
    ASSERT_EQ(run_command((build / "tests/support/seamaker/seamaker").string() + " --stub " + (work / "stub.bin").string() +
                          " --archive " + qvx5_archive().string() + " --out " + sea.string())
                  .status,
              0);
    // The QVX5 writer stores: the flipped bit is found by the entry's CRC.
    fs::path qvx5_flipped = work / "flipped_tree.qvx";
    {
        std::vector<char> bytes = read_bytes(qvx5_archive());
        const std::string text = "archive folder";  // inside text.txt, stored
        const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
        ASSERT_NE(at, bytes.end());
        *at ^= 0x01;
        std::ofstream(qvx5_flipped, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // An entry offset beyond the archive's end (the archive size cut to
    // 200): the walk used to stop there and call the rest sound.
    fs::path qvx5_cut = work / "cut_tree.qvx";
    {
        std::vector<char> bytes = read_bytes(qvx5_archive());
        bytes.at(84) = bytes.at(85) = 0;
        bytes.at(86) = 0;
        bytes.at(87) = char(200);
        std::ofstream(qvx5_cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    struct test_case {
        std::string arguments;
        int status;
        const char* output;  // a line test prints
        const char* reason;
    } cases[] = {
        {(fixtures / "infozip_deflated.zip").string(), 0, "7 files tested, 0 damaged", "sound"},
        {(fixtures / "7zz_deflated.zip").string(), 0, "7 files tested, 0 damaged", "sound, 7-Zip"},
        {sea.string(), 0, "7 files tested, 0 damaged", "a QVX5 SEA"},
        {flip_bit_in(fixtures / "infozip_deflated.zip", "docs/deep/nested/text.txt").string(), 1,
         "damaged: docs/deep/nested/text.txt: ", "a bit flipped in a deflated entry; the others are still tested"},
        {flip_bit_in(fixtures / "bsdtar_deflated.zip", "./docs/readme.md").string(), 1, "damaged: ./docs/readme.md: ",
         "the same in bsdtar's archive"},
        {(fixtures / "7zz_lzma_sized.zip").string(), 0, "8 files tested, 0 damaged", "sound, LZMA"},
        {flip_bit_in(fixtures / "python_lzma.zip", "text.txt").string(), 1, "damaged: text.txt: ",
         "a bit flipped in an LZMA entry"},
        {qvx5_flipped.string(), 1,
         "damaged: tree/docs/deep/nested/text.txt: CRC mismatch, data is invalid\n",
         "a bit flipped in a QVX5 fork"},
        {"--password secret " + (fixtures / "infozip_encrypted.zip").string(), 0, "7 files tested, 0 damaged",
         "the right password"},
        {"--password wrong " + (fixtures / "infozip_encrypted.zip").string(), 3,
         "wrong or missing password; give it with --password", "a wrong password"},
        {(fixtures / "infozip_encrypted.zip").string() + " </dev/null", 3,
         "wrong or missing password; give it with --password",
         "no password and no terminal to ask on"},
        {"--password secret " + (fixtures / "7zz_aes256_deflated.zip").string(), 0, "7 files tested, 0 damaged",
         "AES-256, the right password"},
        {"--password wrong " + (fixtures / "7zz_aes256_deflated.zip").string(), 3,
         "wrong or missing password; give it with --password", "AES-256, a wrong password"},
        {(fixtures / "evil_parent.zip").string(), 1, "unsafe entry name", "a refused archive"},
        {qvx5_cut.string(), 1, "damaged archive: an entry offset points beyond its end",
         "a QVX5 entry offset beyond the archive's end"},
        {"", 2, "usage:", "no FILE"},
        {"--keep-broken " + (fixtures / "infozip_deflated.zip").string(), 2, "usage:", "another option of extract only"},
        {"--skip " + (fixtures / "infozip_deflated.zip").string(), 2, "usage:", "an option of extract only"},
    };
    // Run from an empty folder, which must stay empty: test writes nothing.
    const fs::path empty = work / "empty";
    fs::remove_all(empty);
    fs::create_directories(empty);
    for (const test_case& c : cases) {
        const run_result r = run_command("cd '" + empty.string() + "' && " +
                                         (build / "tools/seatool/seatool").string() + " test " + c.arguments);
        EXPECT_EQ(r.status, c.status) << c.reason << "\n" << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << c.reason << "\n" << r.output;
    }
    EXPECT_TRUE(fs::is_empty(empty));
}

TEST(SeatoolExtract, AFileWhoseDataFailIsNotLeftBehindUnlessAsked) {
    const fs::path archive = flip_bit_in(fixtures / "infozip_deflated.zip", "docs/deep/nested/text.txt");
    const fs::path out = work / "staged";
    fs::remove_all(out);
    const run_result plain = run("extract --quiet " + archive.string() + " " + out.string());
    EXPECT_EQ(plain.status, 1) << plain.output;
    EXPECT_FALSE(fs::exists(out / "docs/deep/nested/text.txt")) << "the damaged file is removed";
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out))
        EXPECT_EQ(e.path().filename().string().rfind(".~", 0), std::string::npos) << e.path() << " left behind";
    const run_result kept = run("extract --quiet --keep-broken " + archive.string() + " " + out.string());
    EXPECT_EQ(kept.status, 1) << kept.output;
    EXPECT_TRUE(fs::exists(out / "docs/deep/nested/text.txt")) << "--keep-broken keeps the damaged bytes";
}

// The two archives of the issue, made by zip and then changed: one whose
// local header names another file than the one list shows, and one that
// inflates far past the size it states. extract refuses both (status 1)
// with the reader's message and leaves nothing in the destination.
TEST(SeatoolExtract, EntriesThatBelieTheirDirectoryAreRefused) {
    test_support::one_entry_zip renamed(
        test_support::zip_one_file(work / "renamed", "zip -q -X out.zip good.txt", "good.txt", "harmless\r\n"));
    std::copy_n("evil.bat", 8, renamed.bytes.begin() + std::ptrdiff_t(renamed.local_name()));
    renamed.write(work / "renamed.zip");
    test_support::one_entry_zip bomb(test_support::zip_one_file(work / "bomb", "zip -q -X -9 out.zip zeros.bin",
                                                                "zeros.bin", std::string(1 << 20, '\0')));
    bomb.set_u32(bomb.central_size(), 1);
    bomb.set_u32(bomb.local_size(), 1);
    bomb.write(work / "bomb.zip");

    const run_result listed = run("list " + (work / "renamed.zip").string());
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("good.txt"), std::string::npos) << listed.output;

    struct refused_case {
        const char* archive;
        const char* message;
        const char* why;
    } cases[] = {
        {"renamed.zip", "bad local header", "the local name says evil.bat, the directory good.txt"},
        {"bomb.zip", "CRC mismatch, data is invalid", "a mebibyte where one byte is stated"},
    };
    for (const refused_case& c : cases) {
        const fs::path out = work / "refused";
        fs::remove_all(out);
        const run_result r = run("extract --quiet " + (work / c.archive).string() + " " + out.string());
        EXPECT_EQ(r.status, 1) << c.why << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.why << "\n" << r.output;
        EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << c.why;
    }
}

TEST(SeatoolTest, HelpListsTheExitStatuses) {
    const run_result r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("exit status: 0 success; 1 damaged or refused archive"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("2 usage error; 3 wrong or missing password"), std::string::npos) << r.output;
}

// The version set once in the build, as the programs' resources carry it.
TEST(SeatoolTest, VersionIsTheProjects) {
    const run_result r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "seatool " TOLVEX_VERSION "\n");
}

// Progress is drawn on standard error only when it is a terminal: `script`
// gives seatool a pseudo-terminal, popen a pipe.
TEST(SeatoolProgress, OnATerminalOnlyAndNotWithQuiet) {
    const std::string seatool = (build / "tools/seatool/seatool").string();
    const std::string archive = (fixtures / "infozip_deflated.zip").string();
    const fs::path out = work / "progress";
    const auto under_terminal = [&](const std::string& arguments) {
        return run_command("script -qec '" + seatool + " " + arguments + "' /dev/null");
    };
    struct progress_case {
        run_result result;
        bool shown;
        const char* reason;
    } cases[] = {
        {under_terminal("test " + archive), true, "test on a terminal"},
        {under_terminal("extract " + archive + " " + out.string()), true, "extract on a terminal"},
        {under_terminal("test --quiet " + archive), false, "--quiet"},
        {run("test " + archive), false, "a pipe"},
        {run("extract " + archive + " " + out.string()), false, "extract into a pipe"},
    };
    for (const progress_case& c : cases) {
        EXPECT_EQ(c.result.status, 0) << c.reason << "\n" << c.result.output;
        EXPECT_EQ(c.result.output.find("MB/s") != std::string::npos, c.shown) << c.reason << "\n" << c.result.output;
    }
    // --verbose names each file on standard output, also in a pipe.
    const run_result verbose = run("extract --verbose " + archive + " " + out.string());
    EXPECT_NE(verbose.output.find((out / "docs/deep/nested/text.txt").string() + "\n"), std::string::npos)
        << verbose.output;
    EXPECT_EQ(verbose.output.find("MB/s"), std::string::npos) << verbose.output;
}

}  // namespace
