// The General panel as a creator meets it: its initial state, when Create is
// possible, and the messages of its checks. Refusals write no file at all.
#include <gtest/gtest.h>

#include "builder/resources/resource.h"
#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;

// Short names for the resource's control IDs, all used against the General panel's window; Create
// is looked up separately as IDOK on the main window.
constexpr int kArchive = IDC_ARCHIVE, kExpansionPath = IDC_EXPANSION_PATH, kBrowse = IDC_ARCHIVE_BROWSE,
              kExpansionBrowse = IDC_EXPANSION_BROWSE, kTitle = IDC_DIALOG_TITLE,
              kAllowRecipient = IDC_ALLOW_RECIPIENT_PATH, kTarget = IDC_SEA_TARGET, kDesktopToken = IDC_TOKEN_DESKTOP,
              kSeaFolderToken = IDC_TOKEN_SEA_FOLDER, kCreatePath = IDC_CREATE_PATH, kTempToken = IDC_TOKEN_TEMP,
              kReplace = IDC_REPLACE_EXISTING;

// Checks the panel as a fresh builder shows it, then what each token button writes into the
// expansion path.
TEST(GeneralPanel, StartsWithItsDefaults) {
    builder b;
    ASSERT_TRUE(b.started());
    HWND general = b.general();
    ASSERT_TRUE(general);
    EXPECT_EQ(guidriver::text(general), "General");
    EXPECT_EQ(guidriver::control_text(general, kArchive), "");
    EXPECT_EQ(guidriver::control_text(general, kTarget), "Prompt for SEA name and location");
    EXPECT_TRUE(guidriver::checked(general, kReplace));
    EXPECT_EQ(guidriver::control_text(general, kTitle), "Select a folder to recieve the archive expansion...");
    EXPECT_EQ(guidriver::control_text(general, kExpansionPath), "<Recipient's Desktop>");
    EXPECT_TRUE(guidriver::checked(general, kAllowRecipient));
    EXPECT_FALSE(guidriver::checked(general, kCreatePath));
    EXPECT_TRUE(IsWindowVisible(guidriver::control(general, kBrowse)));
    // Create starts disabled because the archive field is empty, the same rule
    // CreateNeedsAnExistingFileOrFolder checks for an empty name.
    EXPECT_FALSE(guidriver::enabled(b.main(), IDOK));

    // The token buttons put their token alone into the expansion path.
    const std::pair<int, const char*> tokens[] = {{kTempToken, "<Recipient's Temp Folder>"},
                                                  {kSeaFolderToken, "<Folder containing SEA>"},
                                                  {kDesktopToken, "<Recipient's Desktop>"}};
    // Each round first writes a plain path so the click has to replace the whole field. The
    // desktop token comes last: it is also the default, so it only proves something once another
    // text was there.
    for (const auto& [id, token] : tokens) {
        guidriver::set_control_text(general, kExpansionPath, "C:\\elsewhere");
        ASSERT_TRUE(guidriver::click(general, id));
        // The builder runs in its own process (b.pid()), so the field is polled until it shows the
        // token instead of being read once.
        EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::control_text(general, kExpansionPath) == token; }))
            << token;
    }
}

TEST(GeneralPanel, BrowseButtonsFillTheFields) {
    const std::string folder = work_folder("browse");
    const std::string desktop = folder + "\\desktop";
    CreateDirectoryA(desktop.c_str(), nullptr);
    CreateDirectoryA((desktop + "\\Photos").c_str(), nullptr);
    write_file(folder + "\\chosen.zip", "x");
    // The desktop override is in place before the builder starts, so the desktop-relative cases
    // below depend only on folders made here.
    desktop_override desktop_folder(desktop);
    builder b;
    HWND general = b.general();

    ASSERT_TRUE(guidriver::click(general, kBrowse));
    // The Open dialog is found by its caption and the standard dialog class #32770 among the
    // builder process's windows.
    HWND open = guidriver::wait_window(b.pid(), "Select Packrite or ZIP file...", "#32770");
    ASSERT_TRUE(open);
    ASSERT_TRUE(guidriver::choose_file(open, folder + "\\chosen.zip"));
    EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::control_text(general, kArchive) == folder + "\\chosen.zip"; }));
    // Naming an existing file is what enables Create.
    EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(b.main(), IDOK); }));

    // A folder on the creator's desktop is taken relative to the recipient's.
    struct Case {
        // chosen is the folder picked in the browser; expected is what the expansion path field
        // must then show.
        std::string chosen, expected;
    } cases[] = {
        {desktop + "\\Photos", "<Recipient's Desktop>\\Photos"},
        {desktop, "<Recipient's Desktop>"},
        {folder, folder},
    };
    // Photos under the overridden desktop becomes "<Recipient's Desktop>\Photos", the desktop
    // itself the bare token, and the work folder, which is not under the desktop, stays a full
    // path.
    for (const Case& c : cases) {
        ASSERT_TRUE(guidriver::click(general, kExpansionBrowse));
        HWND browser = guidriver::wait_folder_browser(b.pid());
        ASSERT_TRUE(browser) << c.chosen;
        ASSERT_TRUE(guidriver::select_browser_folder(browser, c.chosen)) << c.chosen;
        ASSERT_TRUE(guidriver::click(browser, IDOK));
        // Waiting until this browser is gone keeps the next round's wait_folder_browser from
        // finding the same window again.
        ASSERT_TRUE(guidriver::wait_gone(browser));
        EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::control_text(general, kExpansionPath) == c.expected; }))
            << c.chosen << " gave " << guidriver::control_text(general, kExpansionPath);
    }
}

TEST(GeneralPanel, CreateNeedsAnExistingFileOrFolder) {
    const std::string folder = work_folder("enable");
    write_file(folder + "\\a.zip", "x");
    builder b;
    struct Case {
        std::string text;
        bool enabled;
    } cases[] = {
        {folder + "\\a.zip", true},
        {folder + "\\missing.zip", false},
        {folder, true},  // a folder counts; Create then fails at the extension
        {"", false},
    };
    // The expected states alternate true, false, true, false, so each wait sees a real change. The
    // wait runs up to the 5000 passed to wait_until, because the builder updates Create from its
    // own process.
    for (const Case& c : cases) {
        guidriver::set_control_text(b.general(), kArchive, c.text);
        EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(b.main(), IDOK) == c.enabled; }, 5000))
            << c.text;
    }
}

TEST(GeneralPanel, RefusalsShowTheirMessageAndWriteNothing) {
    const std::string folder = work_folder("refusals");
    const std::string archive = folder + "\\data.zip";
    // A real ZIP is copied in so the archive check passes and only the expansion-path checks can
    // refuse.
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    builder b;
    HWND general = b.general();
    b.set_archive(archive);
    // Row 2 of the target list is the one icon_test.cpp calls kArchiveFolder, so any SEA would
    // land beside the archive, where the last check looks for one.
    ASSERT_TRUE(guidriver::select_row(general, kTarget, 2));

    struct Case {
        const char* expansion_path;
        const char* message;
    } cases[] = {
        {"", "The expansion path must be specified."},
        {"\\\\server\\share\\folder", "The expansion path is not valid."},
        {"<Recipient's Desktop>Setup", "The expansion path is not valid."},
        {"C:", "The expansion path is not valid."},
        {"relative\\path", "The expansion path is not valid."},
    };
    // The cases are an empty path, a UNC path, a token not followed by a backslash, a bare drive
    // and a relative path.
    for (const Case& c : cases) {
        guidriver::set_control_text(general, kExpansionPath, c.expansion_path);
        b.click_create();
        // answer_box reads the message box the builder shows after Create, giving its caption and
        // text.
        const box shown = answer_box(b.pid());
        EXPECT_EQ(shown.caption, failed_caption) << c.expansion_path;
        EXPECT_EQ(shown.text, c.message) << c.expansion_path;
        // The check left the field as it was.
        EXPECT_EQ(guidriver::control_text(general, kExpansionPath), c.expansion_path);
    }

    // The archive disappears after it was named: Create is still enabled,
    // and the panel's first check refuses.
    guidriver::set_control_text(general, kExpansionPath, "<Recipient's Desktop>\\Out");
    // The archive is deleted only after it was named. Create stays enabled, as the next line
    // asserts, so the refusal must come from the check made when Create is pressed.
    ASSERT_TRUE(DeleteFileA(archive.c_str()));
    ASSERT_TRUE(guidriver::enabled(b.main(), IDOK));
    b.click_create();
    const box missing = answer_box(b.pid());
    EXPECT_EQ(missing.caption, failed_caption);
    EXPECT_EQ(missing.text, "Specified archive file not found.");
    // No .exe in the work folder shows that none of the refusals wrote an SEA.
    EXPECT_TRUE(matching(folder, "*.exe").empty());
}

}  // namespace
