// Temporary names and shell folders under Wine: the pieces the builder and
// the stubs take their files' places from.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "ui/shell_folder.h"
#include "ui/temp_name.h"

namespace {

TEST(TempName, TheLastFourDigitsOfTheTickCount) {
    EXPECT_EQ(TickDigits(1234567), L"4567");
    EXPECT_EQ(TickDigits(1000005), L"0005");  // leading zeros kept
    EXPECT_EQ(TickDigits(42), L"0042");
    EXPECT_EQ(TickDigits(0xFFFFFFFF), L"7295");  // the largest tick count

    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring expected = folder;
    EXPECT_EQ(TempFolder(), expected);
    EXPECT_EQ(TempFolder().back(), L'\\');
    const std::wstring name = MakeTempName(L"SEA_");
    ASSERT_EQ(name.size(), expected.size() + 8);
    EXPECT_EQ(name.substr(0, expected.size()), expected);
    EXPECT_EQ(name.substr(expected.size(), 4), L"SEA_");
    EXPECT_EQ(name.find_first_not_of(L"0123456789", expected.size() + 4), std::wstring::npos);
}

TEST(TempName, AnyFolderTheSystemNamesGivesAName) {
    // Longer than the 236 characters the narrow names left room for, and
    // with characters outside the ANSI page (a user name in another
    // script): the name is made all the same.
    wchar_t saved[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
    wchar_t root[MAX_PATH];
    GetTempPathW(MAX_PATH, root);
    std::wstring folder = std::wstring(root) + L"\u65E5\u672C" + std::wstring(240 - wcslen(root), L'x') + L"\\";
    SetEnvironmentVariableW(L"TMP", folder.c_str());
    EXPECT_EQ(TempFolder(), folder) << "the system reports the folder as given";
    EXPECT_EQ(MakeTempName(L"BAT_").substr(0, folder.size()), folder);
    SetEnvironmentVariableW(L"TMP", saved[0] ? saved : nullptr);
}

TEST(ShellFolder, TheSystemsFolders) {
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_APPDATA}) {
        wchar_t expected[MAX_PATH] = L"";
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, expected))) << csidl;
        EXPECT_EQ(GetShellFolder(csidl), std::wstring(expected)) << csidl;
    }
}

}  // namespace
