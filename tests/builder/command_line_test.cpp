// The builder's command line as creators script it: quiet builds from a
// profile, the archive argument rule, quoting, and -no_browse.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include "builder/resources/resource.h"
#include "tolvex_version.h"
#include "builder/framework/help.h"
#include "builder/framework/startup.h"
#include "builder/framework/wide_text.h"
#include "settings/chunks.h"
#include "tests/builder/builder_harness.h"
#include "tests/support/qvx5/maker.h"
#include "tests/support/qvx5/win32/check_tree.h"

namespace {

using namespace harness;

constexpr int kArchive = IDC_ARCHIVE, kBrowse = IDC_ARCHIVE_BROWSE, kTitle = IDC_DIALOG_TITLE, kTarget = IDC_SEA_TARGET;

// A profile that builds silently beside the archive.
std::string standard_profile(const std::string& out) {
    return write_profile("Standard", {"Tolvex Profile, 1.0.0", "PANEL_ID=prop",
                                      "SEA_TARGET=Place created SEA in same folder as archive",
                                      "REPLACE_EXISTING_SEA=CHECKED", "DIALOG_TITLE=Quiet build",
                                      "EXPANSION_PATH=" + out, "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED",
                                      "CREATE_PATH_IF_REQUIRED=CHECKED", "PANEL_END"});
}

#ifdef ZIP_STUB
TEST(CommandLine, QuietBuildWithAProfileShowsNoWindow) {
    const std::string folder = work_folder("quiet") + "\\My Files";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string archive = folder + "\\a.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    standard_profile(folder + "\\out");

    guidriver::process run(quoted(tolvex_exe()) + " " + quoted(archive) + " -quiet -profile Standard");
    bool window_seen = false;
    guidriver::wait_until([&] {
        window_seen = window_seen || !guidriver::top_windows(run.id()).empty();
        return !run.running();
    });
    EXPECT_EQ(run.wait_exit(), 0u);
    EXPECT_FALSE(window_seen);

    const std::string sea = read_file(folder + "\\a.exe");
    settings::memory_source source(reinterpret_cast<const std::uint8_t*>(sea.data()), sea.size());
    const auto block = settings::read_block(source);
    ASSERT_TRUE(block);
    settings::general_settings general;
    ASSERT_TRUE(settings::parse_general(*block, settings::walk_chunks(*block).prop, general));
    EXPECT_EQ(general.dialog_title, "Quiet build");
    EXPECT_EQ(general.expansion_path, folder + "\\out");
    EXPECT_TRUE(sea.substr(block->archive_start()) == read_file(archive));

    guidriver::process expand(quoted(folder + "\\a.exe"));
    EXPECT_EQ(expand.wait_exit(), 0u);
    EXPECT_EQ(read_file(folder + "\\out\\hello.txt"), read_file(fixture("sample/hello.txt")));
}

// A quiet build presents no UI but its failures: an archive large enough for
// Create's progress box (32 MiB and more) is built without it.
TEST(CommandLine, QuietBuildOfALargeArchiveShowsNoProgressBox) {
    const std::string folder = work_folder("quiet large");
    // Python's zipfile writes it, stored: 48 MiB that do not compress.
    write_file(folder + "\\large.py",
               "import os, zipfile\nzipfile.ZipFile('large.zip', 'w').writestr('data.bin', os.urandom(48 << 20))\n");
    ASSERT_EQ(guidriver::run_on_host("cd '" + guidriver::unix_path(folder) + "' && /usr/bin/python3 large.py", folder,
                                     120000),
              0);
    standard_profile(folder + "\\out");

    guidriver::process run(quoted(tolvex_exe()) + " " + quoted(folder + "\\large.zip") + " -quiet -profile Standard");
    bool window_seen = false;
    guidriver::wait_until([&] {
        window_seen = window_seen || !guidriver::top_windows(run.id()).empty();
        return !run.running();
    }, 120000);
    EXPECT_EQ(run.wait_exit(), 0u);
    EXPECT_FALSE(window_seen) << "a window showed during the quiet build";
    EXPECT_GT(read_file(folder + "\\large.exe").size(), 48u << 20);
}

TEST(CommandLine, QuietBuildStillAsksForTheNameWhenTheTargetSaysSo) {
    // Without a profile the target is "Prompt for SEA name and location":
    // only the closing message is left out.
    const std::string folder = work_folder("quietprompt");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("7zz_sample.zip").c_str(), archive.c_str(), FALSE));
    guidriver::process run(quoted(tolvex_exe()) + " " + quoted(archive) + " -quiet");
    HWND save = guidriver::wait_window(run.id(), "Save SEA as", "#32770");
    ASSERT_TRUE(save);
    ASSERT_TRUE(guidriver::choose_file(save, folder + "\\setup.txt"));
    EXPECT_EQ(run.wait_exit(), 0u);
    EXPECT_TRUE(exists(folder + "\\setup.exe"));  // a three-letter extension becomes .exe
    EXPECT_FALSE(exists(folder + "\\setup.txt"));
}
#endif

#ifdef QVX5_STUB
// A .QVX archive (the sample tree, made by our writer) built quietly: the
// SEA is the QVX5 stub, the block and the archive, and it expands with the
// archive's names, times and attributes.
TEST(CommandLine, QuietBuildOfAQvx5ArchiveExpandsThroughTheQvx5Stub) {
    const std::string folder = work_folder("quiet qvx5");
    const std::string archive = folder + "\\sample.QVX";
    const test_support::qvx5_bytes bytes = test_support::sample_archive();
    write_file(archive, std::string(bytes.begin(), bytes.end()));
    standard_profile(folder + "\\out");

    guidriver::process run(quoted(tolvex_exe()) + " " + quoted(archive) + " -quiet -profile Standard");
    EXPECT_EQ(run.wait_exit(), 0u);
    EXPECT_TRUE(guidriver::top_windows(run.id()).empty());
    const std::string sea = read_file(folder + "\\sample.exe");
    const std::string stub = read_file(windows_path(QVX5_STUB));
    ASSERT_FALSE(stub.empty());
    ASSERT_GT(sea.size(), stub.size());
    EXPECT_TRUE(sea.compare(0, stub.size(), stub) == 0) << "the QVX5 stub heads the SEA";
    settings::memory_source source(reinterpret_cast<const std::uint8_t*>(sea.data()), sea.size());
    const auto block = settings::read_block(source);
    ASSERT_TRUE(block);
    EXPECT_TRUE(sea.substr(block->archive_start()) == read_file(archive)) << "the archive unchanged";

    guidriver::process expand(quoted(folder + "\\sample.exe"));
    EXPECT_EQ(expand.wait_exit(), 0u);
    EXPECT_EQ(test_support::sample_difference(folder + "\\out"), "");
}
#endif

TEST(CommandLine, QuietWithoutArchiveShowsTheMessageThenTheWindow) {
    guidriver::process run(quoted(tolvex_exe()) + " -QUIET");
    const box shown = answer_box(run.id());
    EXPECT_EQ(shown.caption, failed_caption);
    EXPECT_EQ(shown.text, "Specified archive file not found.");
    HWND main = guidriver::wait_window(run.id(), main_caption, "#32770");
    ASSERT_TRUE(main);
    EXPECT_EQ(guidriver::selected_tab(guidriver::control(main, IDC_TABS)), 0);
    // It is an ordinary interactive run from here on; the status still says
    // that the quiet build failed.
    ASSERT_TRUE(guidriver::click(main, IDCANCEL));
    EXPECT_EQ(run.wait_exit(), 1u);
}

TEST(CommandLine, TheFirstUsableArchiveIsTaken) {
    const std::string folder = work_folder("arguments");
    const std::string spaced = folder + "\\with space";
    CreateDirectoryA(spaced.c_str(), nullptr);
    for (const char* name : {"first.zip", "second.ZIP", "notes.txt", "caf\xE9.zip"})
        write_file(folder + "\\" + name, "x");
    write_file(spaced + "\\x.zip", "x");

    struct Case {
        std::string arguments;
        std::string archive;
    } cases[] = {
        // A missing archive and a file of another kind are passed over.
        {quoted(folder + "\\missing.zip") + " " + quoted(folder + "\\notes.txt") + " " + quoted(folder + "\\first.zip") +
             " " + quoted(folder + "\\second.ZIP"),
         folder + "\\first.zip"},
        {"'" + spaced + "\\x.zip'", spaced + "\\x.zip"},                                // single quotes
        {quoted(spaced + "\\x.zip") + "more -profile", spaced + "\\x.zip"},            // quote ends the token
        {quoted(folder + "\\caf\xE9.zip"), folder + "\\caf\xE9.zip"},                   // ANSI code page letters
        {"-Profile", ""},                                                               // nothing after -profile
    };
    for (const Case& c : cases) {
        builder b(c.arguments);
        ASSERT_TRUE(b.started()) << c.arguments;
        EXPECT_EQ(guidriver::control_text(b.general(), kArchive), c.archive) << c.arguments;
        EXPECT_EQ(guidriver::enabled(b.main(), IDOK), !c.archive.empty()) << c.arguments;
        // No profile was applied.
        EXPECT_EQ(guidriver::control_text(b.general(), kTitle), "Select a folder to recieve the archive expansion...");
        guidriver::click(b.main(), IDCANCEL);
        EXPECT_EQ(b.program().wait_exit(), 0u);
    }
}

TEST(CommandLine, NoBrowseLocksTheArchiveField) {
    const std::string folder = work_folder("nobrowse");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));

    // Without a usable archive the switch changes nothing on the panel.
    {
        builder b("-no_browse " + quoted(folder + "\\missing.zip"));
        EXPECT_TRUE(IsWindowVisible(guidriver::control(b.general(), kBrowse)));
        EXPECT_TRUE(guidriver::enabled(b.general(), kArchive));
    }
    builder b("-NO_BROWSE " + quoted(archive));
    EXPECT_FALSE(IsWindowVisible(guidriver::control(b.general(), kBrowse)));
    EXPECT_FALSE(guidriver::enabled(b.general(), kArchive));
    EXPECT_EQ(guidriver::control_text(b.general(), kArchive), archive);
#ifdef ZIP_STUB
    // A successful Create closes the builder.
    ASSERT_TRUE(guidriver::select_row(b.general(), kTarget, 2));
    guidriver::set_control_text(b.general(), IDC_EXPANSION_PATH, folder + "\\out");
    b.click_create();
    EXPECT_EQ(answer_box(b.pid()).caption, created_caption);
    EXPECT_EQ(b.program().wait_exit(), 0u);
    EXPECT_TRUE(exists(folder + "\\data.exe"));
#endif
}

TEST(HelpMenu, ViewHelpIsGreyedWithoutTheHelpFile) {
    // In process: another process's menu cannot be read under Wine. The
    // second folder's name is outside the ANSI page (Ελληνικά).
    const std::string root = work_folder("help");
    for (const std::string name : {"ascii", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC"}) {
        const std::string folder = root + "\\" + name;
        ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr)) << name;
        g_start.programFolder = folder;
        HMENU menu = CreateMenu();
        AppendMenuA(menu, MF_STRING, IDM_HELP, "View SEA Help...");
        UpdateHelpMenu(menu);
        EXPECT_TRUE(GetMenuState(menu, IDM_HELP, MF_BYCOMMAND) & MF_GRAYED) << name;
        HANDLE help = CreateFileW(Wide(folder + "\\SEAHelp.chm").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(help, INVALID_HANDLE_VALUE) << name;
        CloseHandle(help);
        UpdateHelpMenu(menu);
        EXPECT_FALSE(GetMenuState(menu, IDM_HELP, MF_BYCOMMAND) & MF_GRAYED) << name;
        DestroyMenu(menu);
    }
}

TEST(HelpMenu, AboutAndArgumentsBoxesCloseWithOk) {
    builder b;
    ASSERT_TRUE(b.started());

    struct Case {
        int command;
        const char* caption;
        const char* text;
    } cases[] = {
        {IDM_ABOUT, "About SEA",
         "This utility will convert .QVX and .ZIP archives into Self-Extracting Archives (SEAs). In addition you can "
         "specify everything from how the SEA is to operate, it's icon, and if you want e-mail notification."},
        {IDM_ARGUMENTS, "Command Line Arguments",
         "-quiet  If a profile and archive are provided, just build the SEA without presenting any UI to the user."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(guidriver::choose_menu_item(b.main(), c.command));
        HWND box = guidriver::wait_window(b.pid(), c.caption, "#32770");
        ASSERT_TRUE(box) << c.caption;
        bool found = false;
        for (HWND child : guidriver::children(box))
            found = found || guidriver::text(child) == c.text;
        EXPECT_TRUE(found) << c.caption;
        if (c.command == IDM_ABOUT) {  // the version set once in the build
            EXPECT_EQ(guidriver::text(GetDlgItem(box, IDC_VERSION)), TOLVEX_VERSION_LINE);
        }
        // Escape (the dialog's cancel command, sent as the dialog manager
        // sends it) leaves it open; OK closes it.
        EXPECT_TRUE(guidriver::handled(box, WM_COMMAND, IDCANCEL)) << c.caption;
        EXPECT_TRUE(IsWindow(box) && IsWindowVisible(box)) << c.caption;
        ASSERT_TRUE(guidriver::click(box, IDOK));
        EXPECT_TRUE(guidriver::wait_gone(box)) << c.caption;
    }
    EXPECT_TRUE(b.program().running());
}

// Top-level windows of any process captioned as the help viewer, owned or
// not (under Wine the viewer's window has a hidden owner).
std::vector<HWND> help_viewers() {
    std::vector<HWND> found;
    for (HWND window : guidriver::top_windows(0)) {
        const std::string caption = guidriver::text(window);
        if (caption.find("Packrite") != std::string::npos && caption.find("Help") != std::string::npos)
            found.push_back(window);
    }
    return found;
}

// The processes of the help file's viewer (the shell's program for .chm
// files), by id.
std::vector<DWORD> viewer_processes() {
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (lstrcmpiA(entry.szExeFile, "hh.exe") == 0)
            found.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

// Ends the viewers a failed test leaves behind.
struct viewer_cleanup {
    std::vector<DWORD> ids;
    ~viewer_cleanup() {
        for (DWORD id : ids)
            if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id)) {
                TerminateProcess(process, 1);
                CloseHandle(process);
            }
    }
};

TEST(HelpMenu, ViewHelpOpensOneViewerRaisesItAndClosesItWithTheBuilder) {
    const std::string exe = tolvex_exe();
    ASSERT_TRUE(exists(exe.substr(0, exe.rfind('\\')) + "\\SEAHelp.chm")) << "the build places it beside tolvex.exe";
    ASSERT_TRUE(help_viewers().empty());
    builder b;
    ASSERT_TRUE(b.started());

    // A second click while the viewer is still starting opens no second
    // one. The About box after both clicks shows they have been handled.
    ASSERT_TRUE(guidriver::choose_menu_item(b.main(), IDM_HELP));
    ASSERT_TRUE(guidriver::choose_menu_item(b.main(), IDM_HELP));
    ASSERT_TRUE(guidriver::choose_menu_item(b.main(), IDM_ABOUT));
    HWND about = guidriver::wait_window(b.pid(), "About SEA", "#32770");
    viewer_cleanup cleanup{viewer_processes()};
    EXPECT_EQ(cleanup.ids.size(), 1u);
    ASSERT_TRUE(about);
    ASSERT_TRUE(guidriver::click(about, IDOK));
    ASSERT_TRUE(guidriver::wait_gone(about));

    HWND viewer = nullptr;
    ASSERT_TRUE(guidriver::wait_until([&] {
        const auto viewers = help_viewers();
        viewer = viewers.empty() ? nullptr : viewers.front();
        return viewer != nullptr;
    }));
    DWORD viewer_id = 0;
    GetWindowThreadProcessId(viewer, &viewer_id);
    EXPECT_EQ(cleanup.ids, std::vector<DWORD>{viewer_id});

    // With the builder in front, a click brings the same viewer back.
    SetForegroundWindow(b.main());
    ASSERT_TRUE(guidriver::wait_until([&] { return GetForegroundWindow() == b.main(); }));
    ASSERT_TRUE(guidriver::choose_menu_item(b.main(), IDM_HELP));
    EXPECT_TRUE(guidriver::wait_until([&] { return GetForegroundWindow() == viewer; }));
    EXPECT_EQ(help_viewers(), std::vector<HWND>{viewer});
    EXPECT_EQ(viewer_processes(), cleanup.ids);

    ASSERT_TRUE(guidriver::click(b.main(), IDCANCEL));
    EXPECT_EQ(b.program().wait_exit(), 0u);
    EXPECT_TRUE(guidriver::wait_gone(viewer));
    EXPECT_TRUE(guidriver::wait_until([] { return viewer_processes().empty(); }));
}

}  // namespace
