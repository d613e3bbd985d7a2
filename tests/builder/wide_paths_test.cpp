// Any path a creator has: names in another script than the ANSI page (Wine's
// default is 1252) and paths past 260 characters reach the builder's files
// whole. The settings block's texts stay in the ANSI page, so a title or an
// expansion path outside it is named instead of being changed.
#include <gtest/gtest.h>

#include <optional>

#include "builder/framework/byte_stream.h"
#include "builder/framework/files.h"
#include "builder/framework/wide_text.h"
#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;

std::wstring to_wide(const std::string& utf8) {
    std::wstring text(std::size_t(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), int(text.size()));
    text.resize(text.size() - 1);
    return text;
}

// A long path needs the prefix in the test's own calls too.
std::wstring long_form(const std::string& utf8) { return L"\\\\?\\" + to_wide(utf8); }

bool exists_long(const std::string& path) {
    return GetFileAttributesW(long_form(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs a command line given in UTF-8 (guidriver's processes take the ANSI
// page) and returns its exit status.
std::optional<DWORD> run_wide(const std::string& command_line, int timeout_ms = 120000) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    std::wstring line = to_wide(command_line);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return std::nullopt;
    CloseHandle(started.hThread);
    std::optional<DWORD> status;
    if (WaitForSingleObject(started.hProcess, DWORD(timeout_ms)) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(started.hProcess, &code);
        status = code;
    } else {
        TerminateProcess(started.hProcess, 255);
    }
    CloseHandle(started.hProcess);
    return status;
}

// Past MAX_PATH the files are reached through the \\?\ prefix.
std::string read_long(const std::string& path) { return read_file("\\\\?\\" + path); }
void write_long(const std::string& path, const std::string& bytes) { write_file("\\\\?\\" + path, bytes); }

// A folder of about length characters below root, made level by level.
std::string deep_folder(const std::string& root, std::size_t length) {
    std::string folder = root;
    for (char letter = 'a'; folder.size() < length; ++letter) {
        folder += "\\" + std::string(60, letter);
        CreateDirectoryW(long_form(folder).c_str(), nullptr);
    }
    return folder;
}

void expect_sea_of(const std::string& sea, const std::string& archive) {
    const std::string bytes = read_long(sea);
    const std::string stub = read_file(windows_path(ZIP_STUB));
    ASSERT_FALSE(stub.empty());
    ASSERT_GT(bytes.size(), stub.size()) << sea;
    EXPECT_EQ(bytes.compare(0, stub.size(), stub), 0);
    settings::memory_source source(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const auto block = settings::read_block(source);
    ASSERT_TRUE(block);
    EXPECT_TRUE(bytes.substr(block->archive_start()) == read_long(archive));
}

std::string beside_profile(const std::string& out) {
    return write_profile("Beside", {"Tolvex Profile, 1.0.0", "PANEL_ID=prop",
                                    "SEA_TARGET=Place created SEA in same folder as archive",
                                    "REPLACE_EXISTING_SEA=CHECKED", "EXPANSION_PATH=" + out,
                                    "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED", "PANEL_END"});
}

// The builder's own file calls (its profile folder, its streams, the checks
// before Create) where the system's plain calls stop: a new folder from 248
// characters, any path from 260, and a long path given relative to the
// current folder or with ".." steps, which the system resolves only in a
// path it takes as it is.
TEST(WidePaths, TheBuildersFileCallsTakeEveryLongPath) {
    const std::string root = work_folder("long calls");
    // A folder right below root whose path has length characters.
    const auto at_length = [&root](std::size_t length) {
        return root + "\\" + std::string(length - root.size() - 1, 'f');
    };
    // A name has at most 255 characters: past 260 takes two levels, the
    // first made by the test.
    const std::string parent = std::string(200, 'p'), name = parent + "\\" + std::string(100, 'n');
    ASSERT_TRUE(CreateDirectoryW(long_form(root + "\\" + parent).c_str(), nullptr));
    const std::string step = std::string(100, 's');
    struct Case {
        const char* why;
        std::string given;
        std::string full;  // where it must land
    } cases[] = {
        {"250 characters: past the plain calls' limit for a new folder", at_length(250), at_length(250)},
        {"259 characters: the last length below the old limit", at_length(259), at_length(259)},
        {"relative to the current folder (root), past 260", name, root + "\\" + name},
        {"\"..\" steps, past 260", root + "\\" + step + "\\..\\" + step + "\\.\\..\\" + name + "y",
         root + "\\" + name + "y"},
        {"forward slashes, relative, past 260", step + "/../" + parent + "/" + name.substr(parent.size() + 1) + "x",
         root + "\\" + name + "x"},
    };
    wchar_t current[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryW(to_wide(root).c_str()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The folder as the builder makes its profile folder.
        EXPECT_TRUE(CreateDirectoryW(SystemPath(c.given).c_str(), nullptr)) << GetLastError();
        EXPECT_TRUE(IsFolder(c.given));
        EXPECT_TRUE(exists_long(c.full));
        const std::string file = c.given + "\\data.bin";
        DWORD error = 0;
        {
            CByteStream stream;
            if (stream.OpenFile(file, CByteStream::WriteAccess, false))
                stream.Write("data", 4);
            else
                error = GetLastError();
        }
        EXPECT_EQ(error, 0u) << "the stream opens";
        EXPECT_TRUE(IsFile(file));
        EXPECT_EQ(read_long(c.full + "\\data.bin"), "data");
        EXPECT_TRUE(RemoveFile(file)) << GetLastError();
        EXPECT_FALSE(Exists(file));
    }
    // A long path the system reads as a device is refused, not made.
    const std::string device = "\\\\.\\" + at_length(270);
    EXPECT_FALSE(CreateDirectoryW(SystemPath(device).c_str(), nullptr));
    EXPECT_FALSE(exists_long(at_length(270)));
    SetCurrentDirectoryW(current);
    remove_tree(root);
}

// What the builder hands the system for each kind of path. Wine makes a
// folder of 248 to 259 characters and resolves a long relative path without
// the prefix, which Windows does not, so the case above cannot show those
// rows going wrong under Wine; this pins the form Windows needs.
TEST(WidePaths, TheBuildersPathsReachTheSystemInTheFormWindowsTakes) {
    const std::string root = work_folder("system paths");
    const auto at_length = [&root](std::size_t length) {
        return root + "\\" + std::string(length - root.size() - 1, 'f');
    };
    const std::string name = std::string(150, 'p') + "\\" + std::string(150, 'n');
    std::string slashed = at_length(300);
    slashed[root.size()] = '/';
    const std::string unc = "\\\\server\\share\\" + std::string(280, 'u');
    const std::string prefixed = "\\\\?\\" + at_length(300);
    struct Case {
        const char* why;
        std::string given;
        std::string expected;  // empty: refused
    } cases[] = {
        {"247 characters: the plain calls take it", at_length(247), at_length(247)},
        {"248 characters: too long for a new folder without the prefix", at_length(248), "\\\\?\\" + at_length(248)},
        {"259 characters: likewise", at_length(259), "\\\\?\\" + at_length(259)},
        {"a forward slash, past 260: the prefix takes backslashes only", slashed, "\\\\?\\" + at_length(300)},
        {"relative to the current folder, past 260: made full", name, "\\\\?\\" + root + "\\" + name},
        {"\"..\" and \".\" steps, past 260: resolved, the prefix takes none",
         root + "\\" + std::string(100, 's') + "\\..\\.\\" + name, "\\\\?\\" + root + "\\" + name},
        {"a network path, past 260", unc, "\\\\?\\UNC\\server\\share\\" + std::string(280, 'u')},
        {"already behind the prefix: as it is", prefixed, prefixed},
        {"a device path, past 260: behind the prefix it would name a network path", "\\\\.\\" + at_length(270), ""},
    };
    wchar_t current[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryW(to_wide(root).c_str()));
    for (const Case& c : cases)
        EXPECT_EQ(SystemPath(c.given), to_wide(c.expected)) << c.why;
    SetCurrentDirectoryW(current);
    remove_tree(root);
}

#ifdef ZIP_STUB
TEST(WidePaths, AGreekArchiveBuildsQuietlyBesideItself) {
    const std::string folder = work_folder("wide") + "\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";
    ASSERT_TRUE(CreateDirectoryW(to_wide(folder).c_str(), nullptr));
    const std::string photo = "\xCE\xA6\xCF\x89\xCF\x84\xCE\xBF";  // Φωτο
    const std::string archive = folder + "\\" + photo + ".zip";
    write_file(archive, read_file(fixture("infozip_sample.zip")));
    beside_profile("<Folder containing SEA>\\out");

    EXPECT_EQ(run_wide(quoted(tolvex_exe()) + " " + quoted(archive) + " -quiet -profile Beside"), 0u);
    expect_sea_of(folder + "\\" + photo + ".exe", archive);
}

TEST(WidePaths, PathsPastTheOldLimitWork) {
    // Archive, SEA and temporary SEA all past 260 characters.
    const std::string root = work_folder("long paths");
    const std::string folder = deep_folder(root, 300);
    ASSERT_GE(folder.size(), 300u);  // deep_folder stops at or past it
    const std::string archive = folder + "\\data.zip";
    write_long(archive, read_file(fixture("infozip_sample.zip")));
    CreateDirectoryA((root + "\\temp").c_str(), nullptr);
    const std::string temp = deep_folder(root + "\\temp", 280);
    ASSERT_TRUE(exists_long(temp));
    beside_profile("C:\\out");

    std::string saved_temp(32767, '\0');
    saved_temp.resize(GetEnvironmentVariableA("TEMP", saved_temp.data(), DWORD(saved_temp.size())));
    SetEnvironmentVariableA("TEMP", temp.c_str());
    SetEnvironmentVariableA("TMP", temp.c_str());
    const auto status = run_wide(quoted(tolvex_exe()) + " " + quoted(archive) + " -quiet -profile Beside");
    SetEnvironmentVariableA("TEMP", saved_temp.c_str());
    SetEnvironmentVariableA("TMP", saved_temp.c_str());

    EXPECT_EQ(status, 0u);
    expect_sea_of(folder + "\\data.exe", archive);
    WIN32_FIND_DATAW found;
    HANDLE left = FindFirstFileW(long_form(temp + "\\SEA_*").c_str(), &found);
    EXPECT_EQ(left, INVALID_HANDLE_VALUE) << "the temporary SEA is removed";
    if (left != INVALID_HANDLE_VALUE)
        FindClose(left);
    remove_tree(root);
}

// The settings block keeps the title and the expansion path in the ANSI
// page: a character outside it is named with its field, nothing is made.
TEST(WidePaths, TextsOutsideTheAnsiPageAreNamed) {
    const std::string folder = work_folder("wide texts");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    struct Case {
        int field;
        const char* name;
    } cases[] = {{1016, "Dialog Title"}, {1005, "Expansion Path"}};
    for (const Case& c : cases) {
        builder b;
        ASSERT_TRUE(b.aim_beside(archive, folder + "\\out"));
        guidriver::set_control_text(b.general(), 1016, "Photos \xE9t\xE9");  // in the page: fine
        HWND field = guidriver::control(b.general(), c.field);
        const std::wstring text = c.field == 1016 ? std::wstring(L"\x03A6\x03C9\x03C4\x03BF") : L"C:\\\x65E5\x672C";
        SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        b.click_create();
        const box shown = answer_box(b.pid());
        EXPECT_EQ(shown.caption, failed_caption);
        EXPECT_EQ(shown.text, std::string("The ") + c.name +
                                  " holds characters outside the system's code page, which the SEA cannot store. "
                                  "Use other characters there.");
        EXPECT_FALSE(exists(folder + "\\data.exe")) << c.name;
        guidriver::click(b.main(), IDCANCEL);
        EXPECT_EQ(b.program().wait_exit(), 0u);
    }
}

// The conversion those fields go through: one the system cannot make at
// all (Windows takes neither the flag nor the loss report for UTF-8, the
// ANSI page some systems have) is a failure, never an empty text that
// would leave the SEA's title blank without a word.
TEST(WidePaths, AConversionThatFailsIsNoText) {
    const struct {
        const char* reason;
        std::string utf8;
        UINT page;
        std::optional<std::string> ansi;
    } cases[] = {
        {"in the page", "Photos \xC3\xA9t\xC3\xA9", 1252, std::string("Photos \xE9t\xE9")},
        {"nothing to convert", "", 1252, std::string()},
        {"a character outside the page", "\xCE\xA6", 1252, std::nullopt},
        {"a page the system cannot convert to", "Photos", 54321, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiText(c.utf8, c.page), c.ansi) << c.reason;
}

// A profile is ANSI text: an archive path outside the page cannot be kept
// in it, and the creator is told which setting was left out.
TEST(WidePaths, AProfileSaysWhatItCouldNotKeep) {
    const std::string folder = work_folder("wide profile") + "\\\xCE\xA6";
    ASSERT_TRUE(CreateDirectoryW(to_wide(folder).c_str(), nullptr));
    const std::string archive = folder + "\\data.zip";
    write_file(archive, "x");
    builder b;
    ASSERT_TRUE(b.started());
    SendMessageW(guidriver::control(b.general(), IDC_ARCHIVE), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(to_wide(archive).c_str()));
    ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(b.main(), IDOK); }));
    ASSERT_TRUE(guidriver::choose_menu_item(b.main(), IDM_SAVE_PROFILE));
    HWND save = guidriver::wait_window(b.pid(), "Save Varrow Self-Extracting Profile", "#32770");
    ASSERT_TRUE(save);
    guidriver::set_control_text(save, IDC_PROFILE_NAME, "Wide");
    ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(save, IDOK); }));
    guidriver::click(save, IDOK);
    const box shown = answer_box(b.pid());
    EXPECT_EQ(shown.caption, "Save Configuration");
    EXPECT_EQ(shown.text, "The profile \"Wide\" was saved without ARCHIVE_NAME: a profile keeps only characters of "
                          "the system's code page and at most 255 of them.");
    const std::string saved = read_file(profile_folder() + "\\Wide.txt");
    EXPECT_EQ(saved.find("ARCHIVE_NAME="), std::string::npos);
    EXPECT_NE(saved.find("SEA_TARGET="), std::string::npos) << "the rest is saved";
    guidriver::click(b.main(), IDCANCEL);
    EXPECT_EQ(b.program().wait_exit(), 0u);
}
#endif

}  // namespace
