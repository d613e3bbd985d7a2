// The destination step of real SEAs under Wine: location tokens in any
// letter case, parent steps, created folders and their clean-up, and the
// shell's folder browser, cancelled or used.
#include <gtest/gtest.h>

#include "tests/stub/win32/sea_harness.h"

namespace {

using namespace harness;

// The Info-ZIP tree archive expands here; the folder stays afterwards
// because files went into it.
void expect_tree_in(const std::string& folder, const char* why) {
    EXPECT_EQ(tree_difference(fixture("folders"), folder), "") << why;
}

// The stub presets the browser as it opens. Wine's browser may rebuild its
// tree a moment later (on a shell change notification) and so drop any
// selection; a selection that is there must be the preset.
::testing::AssertionResult selection_becomes(HWND browser, const std::string& name) {
    if (guidriver::wait_until([&] { return guidriver::browser_selection(browser) == name; }, 3000))
        return ::testing::AssertionSuccess();
    std::string selected = guidriver::browser_selection(browser);
    if (selected.empty())
        return ::testing::AssertionSuccess() << "selection dropped by the browser";
    return ::testing::AssertionFailure() << "selected: \"" << selected << "\"";
}

TEST(StubDestination, TokensResolveInAnyLetterCase) {
    std::string folder = work_folder("tokens");
    struct token_case {
        const char* why;
        std::string expansion_path;
        std::string expected;   // where the files must land
        std::string removed;    // what to clean up afterwards
    };
    std::string desktop = desktop_folder(), temp = temp_folder();
    const token_case cases[] = {
        {"desktop token, lower case", "<recipient's desktop>\\Stub Token Test", desktop + "\\Stub Token Test",
         desktop + "\\Stub Token Test"},
        {"temp token, upper case", "<RECIPIENT'S TEMP FOLDER>\\Stub Token Test", temp + "Stub Token Test",
         temp + "Stub Token Test"},
        {"SEA folder token with a parent step", "<Folder Containing SEA>\\skipped\\..\\out", folder + "\\out",
         folder + "\\out"},
    };
    for (const token_case& c : cases) {
        remove_tree(c.removed);
        std::string sea = write_sea(folder, "tokens", general(c.expansion_path, false, true), "infozip_folders.zip");
        guidriver::process run(command_for(sea));
        ASSERT_TRUE(ended_without_message(run)) << c.why;
        expect_tree_in(c.expected, c.why);
        remove_tree(c.removed);
    }
    EXPECT_FALSE(exists(folder + "\\skipped")) << "a folder cancelled by .. is not created";
}

TEST(StubDestination, RelativePathOffersTheBrowser) {
    std::string folder = work_folder("relative");
    std::string sea = write_sea(folder, "relative", general("Files", false, true), "infozip_folders.zip");
    guidriver::process run(command_for(sea), folder);
    HWND browser = guidriver::wait_folder_browser(run.id());
    ASSERT_TRUE(browser);
    EXPECT_TRUE(guidriver::click(browser, IDCANCEL));
    EXPECT_TRUE(ended_with(run, sea_cancelled));
    EXPECT_FALSE(exists(folder + "\\Files")) << "nothing is created for a relative path";
    EXPECT_FALSE(exists(folder + "\\readme.txt"));
}

TEST(StubDestination, CreatedFoldersGoAgainWhenTheBrowserIsCancelled) {
    std::string folder = work_folder("created");
    std::string sea = write_sea(folder, "created", general("<Folder containing SEA>\\A\\B\\C", true, true),
                                "infozip_folders.zip");
    guidriver::process run(command_for(sea));
    HWND browser = guidriver::wait_folder_browser(run.id());
    ASSERT_TRUE(browser);
    EXPECT_TRUE(is_folder(folder + "\\A\\B\\C")) << "created before the browser is offered";
    EXPECT_TRUE(selection_becomes(browser, "C")) << "preset to the destination";
    EXPECT_TRUE(guidriver::click(browser, IDCANCEL));
    EXPECT_TRUE(ended_with(run, sea_cancelled));
    // Removal goes newest first; otherwise A and A\B would not be empty.
    EXPECT_FALSE(exists(folder + "\\A"));
}

TEST(StubDestination, BrowserShowsTheTitleAndTakesTheChosenFolder) {
    std::string folder = work_folder("browse");
    std::string preset = folder + "\\preset", chosen = folder + "\\chosen";
    CreateDirectoryA(preset.c_str(), nullptr);
    CreateDirectoryA(chosen.c_str(), nullptr);
    std::string sea = write_sea(folder, "browse", general(preset, true, false), "infozip_folders.zip");

    guidriver::process run(command_for(sea));
    HWND browser = guidriver::wait_folder_browser(run.id());
    ASSERT_TRUE(browser);
    bool titled = false;
    for (HWND child : guidriver::children(browser))
        titled = titled || guidriver::text(child) == "Stub test";
    EXPECT_TRUE(titled) << "the creator's title stands above the tree";
    EXPECT_TRUE(selection_becomes(browser, "preset"));
    ASSERT_TRUE(guidriver::select_browser_folder(browser, chosen));
    EXPECT_TRUE(guidriver::click(browser, IDOK));
    ASSERT_TRUE(ended_with_0(run));
    expect_tree_in(chosen, "the chosen folder");
    EXPECT_FALSE(exists(preset + "\\readme.txt"));
}

TEST(StubDestination, BrowserPresetsAFolderBelowTheDesktop) {
    std::string folder = work_folder("below desktop");
    std::string target = desktop_folder() + "\\Stub Browse Test";
    remove_tree(target);
    std::string sea = write_sea(folder, "below", general("<Recipient's Desktop>\\Stub Browse Test", true, true),
                                "infozip_folders.zip");
    guidriver::process run(command_for(sea));
    HWND browser = guidriver::wait_folder_browser(run.id());
    ASSERT_TRUE(browser);
    EXPECT_TRUE(selection_becomes(browser, "Stub Browse Test"));
    ASSERT_TRUE(guidriver::select_browser_folder(browser, target));  // again only if Wine dropped it
    EXPECT_TRUE(guidriver::click(browser, IDOK));
    ASSERT_TRUE(ended_with_0(run));
    expect_tree_in(target, "the preset folder below the desktop");
    remove_tree(target);
}

TEST(StubDestination, MissingDestinationOffersTheBrowser) {
    std::string folder = work_folder("missing");
    std::string sea = write_sea(folder, "missing", general(folder + "\\not there"), "infozip_folders.zip");
    guidriver::process run(command_for(sea));
    HWND browser = guidriver::wait_folder_browser(run.id());
    ASSERT_TRUE(browser);
    // The stub selects the desktop itself; Wine's browser takes that for
    // its first item below the desktop, so the selection is not compared.
    EXPECT_TRUE(guidriver::click(browser, IDCANCEL));
    EXPECT_TRUE(ended_with(run, sea_cancelled));
    EXPECT_FALSE(exists(folder + "\\not there"));
}

}  // namespace
