// The folder-browser helpers against a real shell folder browser shown by
// this test program itself: find it, move its selection, read it, choose.
#include "tests/support/guidriver/guidriver.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <thread>

namespace {

TEST(GuiDriver, DrivesTheShellFolderBrowser) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "guidriver browse target";
    CreateDirectoryA(folder.c_str(), nullptr);

    std::string chosen;
    std::thread shown([&] {
        CoInitialize(nullptr);
        BROWSEINFOA browse{};
        browse.lpszTitle = "Pick a folder";
        browse.ulFlags = BIF_RETURNONLYFSDIRS;
        if (ITEMIDLIST* items = SHBrowseForFolderA(&browse)) {
            char path[MAX_PATH] = "";
            SHGetPathFromIDListA(items, path);
            chosen = path;
            CoTaskMemFree(items);
        }
        CoUninitialize();
    });
    HWND browser = guidriver::wait_folder_browser(GetCurrentProcessId());
    ASSERT_TRUE(browser);
    ASSERT_TRUE(guidriver::select_browser_folder(browser, folder));
    EXPECT_EQ(guidriver::browser_selection(browser), "guidriver browse target");
    EXPECT_TRUE(guidriver::click(browser, IDOK));
    shown.join();
    EXPECT_EQ(chosen, folder);
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
