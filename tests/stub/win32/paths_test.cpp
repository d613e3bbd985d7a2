// Any path a recipient has, under Wine with the default (Western) code
// pages: a SEA named and placed with Greek characters, a temporary folder
// with Japanese ones, a destination longer than a narrow buffer, and a SEA
// that cannot open its own file. Paths in this file are UTF-8; the helpers
// hand them to the wide-character functions.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/stub/win32/sea_harness.h"

namespace {

using namespace harness;

// The ZIP stub with a block for `g` and a fixture archive, written at
// `path` (any characters).
void write_sea_at(const std::string& path, const settings::general_settings& g, const std::string& archive) {
    const seamaker::bytes sea =
        seamaker::assemble(stub_program(), seamaker::standard_block(g), seamaker::read_file(fixture(archive)));
    write_file(path, std::string(sea.begin(), sea.end()));
}

void make_folder(const std::string& path) { CreateDirectoryW(guidriver::wide(path).c_str(), nullptr); }

TEST(StubPaths, ASeaNamedAndPlacedBeyondTheAnsiPageExtractsBesideItself) {
    // A browser keeps the server's file name; the folder is the recipient's.
    const std::string folder = work_folder("greek") + "\\Ελληνικά φάκελος";
    make_folder(folder);
    const std::string sea = folder + "\\Φωτο.exe";
    write_sea_at(sea, general("<Folder containing SEA>\\out", false, true), "infozip_folders.zip");
    guidriver::process run(command_for(sea));
    ASSERT_TRUE(ended_without_message(run)) << describe_windows(run.id());
    EXPECT_EQ(tree_difference(fixture("folders"), folder + "\\out"), "");
}

// A Windows user name in another script puts such characters in the
// temporary folder (and the desktop) of every program the user runs.
TEST(StubPaths, ATemporaryFolderBeyondTheAnsiPageTakesTheFiles) {
    const std::string work = work_folder("japanese temp");
    const std::string temp = temp_folder() + "日本";
    remove_tree(temp);
    make_folder(temp);
    wchar_t saved_tmp[MAX_PATH] = L"", saved_temp[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"TMP", saved_tmp, MAX_PATH);
    GetEnvironmentVariableW(L"TEMP", saved_temp, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", guidriver::wide(temp).c_str());
    SetEnvironmentVariableW(L"TEMP", guidriver::wide(temp).c_str());
    {
        const std::string sea = work + "\\temp.exe";
        write_sea_at(sea, general("<Recipient's Temp Folder>\\Expanded", false, true), "infozip_folders.zip");
        guidriver::process run(command_for(sea));  // inherits the environment
        EXPECT_TRUE(ended_without_message(run)) << describe_windows(run.id());
    }
    SetEnvironmentVariableW(L"TMP", saved_tmp[0] ? saved_tmp : nullptr);
    SetEnvironmentVariableW(L"TEMP", saved_temp[0] ? saved_temp : nullptr);
    EXPECT_EQ(tree_difference(fixture("folders"), temp + "\\Expanded"), "");
    remove_tree(temp);
}

// Deep in a folder tree: over 300 characters, which only the wide
// functions (behind the "\\?\" prefix on Windows) reach.
TEST(StubPaths, ADestinationOf300CharactersExtracts) {
    // The SEA itself deep in a tree (a path Windows still runs from), its
    // expansion path a few levels further.
    const std::string level = "\\A folder name of some forty characters";
    std::string folder = work_folder("long");
    while (folder.size() + level.size() < 235) {
        folder += level;
        make_folder(folder);
    }
    std::string relative;
    while (folder.size() + relative.size() < 300)
        relative += level;
    const std::string out = folder + relative;
    write_sea_at(folder + "\\long.exe", general("<Folder containing SEA>" + relative, false, true),
                 "infozip_folders.zip");
    guidriver::process run(command_for(folder + "\\long.exe"));
    ASSERT_TRUE(ended_without_message(run)) << describe_windows(run.id());
    EXPECT_EQ(tree_difference(fixture("folders"), "\\\\?\\" + out), "") << out.size() << " characters";
}

// A SEA that cannot open its own file (here another program holds it with
// a right the SEA's read does not share) says so and fails; it never ends
// silently as if it had done its work.
TEST(StubPaths, ASeaThatCannotOpenItselfSaysSo) {
    const std::string folder = work_folder("locked");
    const std::string sea = folder + "\\locked.exe";
    write_sea_at(sea, general(folder, false, false), "infozip_folders.zip");
    // Deleting is a right the SEA's own open does not share; running the
    // program needs only reading, which the holder shares.
    HANDLE holder = CreateFileW(guidriver::wide(sea).c_str(), DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    guidriver::process run(command_for(sea));
    HWND box = wait_error_box(run.id());
    EXPECT_TRUE(box) << describe_windows(run.id());
    if (box) {
        const std::string text = guidriver::message_box_text(box);
        EXPECT_EQ(text.rfind("yo::fork exception: cannot open \"" + sea + "\"", 0), 0u) << text;
        EXPECT_TRUE(guidriver::click(box, IDOK));
    }
    EXPECT_TRUE(ended_with(run, sea_failed));
    CloseHandle(holder);
    EXPECT_FALSE(exists(folder + "\\readme.txt"));
}

}  // namespace
