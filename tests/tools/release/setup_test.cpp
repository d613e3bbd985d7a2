// Tolvex's own setup SEA as a Windows user meets it: tools/release.sh packs
// the builds beside this one (--from-build, run on the host), the setup SEA
// is started from a download folder, offers the folder beside itself (made
// for it), takes the one the user picks instead, shows its notice, installs
// there what the win32 ZIP holds and starts the installed builder. That
// builder then makes a SEA from a profile without a window, and the SEA
// expands its files.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/support/guidriver/files.h"
#include "tests/support/guidriver/guidriver.h"
#include "tolvex_version.h"

namespace {

using namespace guidriver;

constexpr const char* builder_caption = "Varrow Self-Extracting Archive";
const std::string setup_title = std::string("Tolvex ") + TOLVEX_VERSION + " Setup";

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string work_folder(const std::string& name) {
    const std::string root = windows_path(RELEASE_WORK);
    const std::string folder = root + "\\" + name;
    remove_tree(folder);
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string profile_text(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// The builder's main window (it holds the panels' tabs), in any process:
// the installed builder is started by the SEA's post-extraction step.
HWND wait_builder() {
    return wait_window_if(
        [](HWND window) {
            if (text(window) != builder_caption)
                return false;
            for (HWND child : children(window))
                if (class_of(child) == "SysTabControl32")
                    return true;
            return false;
        },
        0);
}

// A process's windows and their texts, for failure messages.
std::string windows_of(DWORD pid) {
    std::string shown;
    for (HWND window : top_windows(pid)) {
        shown += "\n  \"" + text(window) + "\" (" + class_of(window) + ")";
        for (HWND child : children(window))
            shown += "\n    \"" + text(child) + "\" (" + class_of(child) + ")";
    }
    return shown.empty() ? std::string(" none") : shown;
}

// Closes a window of a process this test did not start, and waits for that
// process to end.
bool close_and_wait(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageA(window, WM_CLOSE, 0, 0);
    const bool ended = process && WaitForSingleObject(process, default_timeout_ms) == WAIT_OBJECT_0;
    if (process)
        CloseHandle(process);
    return ended;
}

TEST(ReleaseSetup, InstallsABuilderThatMakesWorkingSeas) {
    const std::string work = work_folder("setup");
    const std::string dist = work + "\\dist";
    const std::string log = work + "\\release.log";
    // The release of the builds beside this one, and the win32 ZIP unpacked
    // by the host's unzip: what the setup must install.
    const int status = run_on_host(
        "'" TOLVEX_SOURCE_DIR "/tools/release.sh' --from-build '" TOLVEX_BINARY_DIR "/..' --out '" +
            unix_path(dist) + "' --allow-dirty >'" + unix_path(log) + "' 2>&1 && unzip -q '" + unix_path(dist) +
            "/tolvex-" TOLVEX_VERSION "-win32.zip' -d '" + unix_path(work) + "/zip'",
        work, 300000);
    ASSERT_EQ(status, 0) << read_file(log);

    const std::string downloads = work + "\\Downloads";
    const std::string chosen = work + "\\Apps";
    CreateDirectoryA(downloads.c_str(), nullptr);
    CreateDirectoryA(chosen.c_str(), nullptr);
    const std::string setup = downloads + "\\tolvex-" TOLVEX_VERSION "-setup.exe";
    ASSERT_TRUE(CopyFileA((dist + "\\tolvex-" TOLVEX_VERSION "-setup.exe").c_str(), setup.c_str(), FALSE));

    process run(quoted(setup), downloads);
    HWND browser = wait_folder_browser(run.id());
    ASSERT_TRUE(browser) << "the setup lets the user choose the folder; its windows: " << windows_of(run.id());
    EXPECT_TRUE(is_folder(downloads + "\\Tolvex")) << "the folder it offers is made for it";
    // Wine's browser may rebuild its tree just after it opens and drop the
    // preset selection; a selection that is there must be the preset.
    if (!wait_until([&] { return browser_selection(browser) == "Tolvex"; }, 3000)) {
        EXPECT_EQ(browser_selection(browser), "") << "it offers <Folder containing SEA>\\Tolvex";
    }
    ASSERT_TRUE(select_browser_folder(browser, chosen));
    ASSERT_TRUE(click(browser, IDOK));

    HWND notice = wait_window(run.id(), setup_title, "#32770");
    ASSERT_TRUE(notice) << "the notice says what it installs";
    EXPECT_EQ(control_text(notice, IDOK), "Install");
    std::string said;
    for (HWND child : children(notice))
        said += text(child) + "\n";
    for (const char* file : {"tolvex.exe", "SEAHelp.chm", "wendlock_zip.exe", "wendlock_qvx5.exe", "README.txt",
                             "LICENSE.txt"})
        EXPECT_NE(said.find(file), std::string::npos) << "the notice names " << file << ":\n" << said;
    ASSERT_TRUE(click(notice, IDOK));

    HWND builder = wait_builder();
    EXPECT_TRUE(builder) << "the installed builder starts";
    EXPECT_EQ(run.wait_exit(), 0u);
    if (builder) {
        EXPECT_TRUE(close_and_wait(builder));
    }
    EXPECT_EQ(tree_difference(work + "\\zip\\Tolvex", chosen), "") << "the setup installs what the win32 ZIP holds";
    EXPECT_EQ(matching(chosen).size(), 6u) << "and nothing else";
    EXPECT_FALSE(exists(downloads + "\\Tolvex")) << "the folder it offered stays no longer than it is empty";

    // The installed builder at work: a SEA from a profile, then run.
    const std::string mine = work + "\\mine";
    CreateDirectoryA(mine.c_str(), nullptr);
    const std::string archive = mine + "\\sample.zip";
    ASSERT_TRUE(CopyFileA(windows_path(TOLVEX_FIXTURES "/infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    const std::string profile = mine + "\\Sample.txt";
    write_file(profile, profile_text({"Tolvex Profile, 1.0.0", "PANEL_ID=prop",
                                      "SEA_TARGET=Place created SEA in same folder as archive",
                                      "REPLACE_EXISTING_SEA=CHECKED", "EXPANSION_PATH=<Folder containing SEA>\\Expanded",
                                      "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED", "CREATE_PATH_IF_REQUIRED=CHECKED",
                                      "PANEL_END"}));
    {
        process make(quoted(chosen + "\\tolvex.exe") + " " + quoted(archive) + " -quiet -profile " + quoted(profile),
                     mine);
        ASSERT_EQ(make.wait_exit(60000), 0u) << "the installed builder's quiet build";
    }
    const std::string sea = mine + "\\sample.exe";
    ASSERT_TRUE(exists(sea));
    {
        process expand(quoted(sea), mine);
        ASSERT_EQ(expand.wait_exit(60000), 0u) << "the SEA it made runs";
    }
    EXPECT_EQ(tree_difference(windows_path(TOLVEX_FIXTURES "/sample"), mine + "\\Expanded"), "");
}

}  // namespace
