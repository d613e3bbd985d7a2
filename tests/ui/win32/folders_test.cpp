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
    EXPECT_EQ(TickDigits(1234567), "4567");
    EXPECT_EQ(TickDigits(1000005), "0005");  // leading zeros kept
    EXPECT_EQ(TickDigits(42), "0042");
    EXPECT_EQ(TickDigits(0xFFFFFFFF), "7295");  // the largest tick count

    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    EXPECT_EQ(TempFolderW(), folder);
    EXPECT_EQ(TempFolderW().back(), L'\\');
    const std::wstring name = MakeTempNameW(L"SEA_");
    ASSERT_EQ(name.size(), std::wcslen(folder) + 8);
    EXPECT_EQ(name.substr(0, std::wcslen(folder)), folder);
    EXPECT_EQ(name.substr(std::wcslen(folder), 4), L"SEA_");
    EXPECT_EQ(name.find_first_not_of(L"0123456789", std::wcslen(folder) + 4), std::wstring::npos);
}

TEST(TempName, TheWideFormsTakeAnyFolderTheSystemNames) {
    // A folder of over 240 characters, some outside the ANSI page (a user
    // name in another script): the name is made all the same.
    wchar_t saved[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
    wchar_t root[MAX_PATH];
    GetTempPathW(MAX_PATH, root);
    const std::wstring folder = std::wstring(root) + L"\u65E5\u672C" + std::wstring(240 - wcslen(root), L'x') + L"\\";
    SetEnvironmentVariableW(L"TMP", folder.c_str());
    EXPECT_EQ(TempFolderW(), folder) << "the system reports the folder as given";
    const std::wstring name = MakeTempNameW(L"BAT_");
    EXPECT_EQ(name.substr(0, folder.size() + 4), folder + L"BAT_");
    EXPECT_EQ(name.size(), folder.size() + 8);
    SetEnvironmentVariableW(L"TMP", saved[0] ? saved : nullptr);
}

TEST(ShellFolder, TheSystemsFolders) {
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_APPDATA}) {
        wchar_t wide[MAX_PATH] = L"";
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, wide))) << csidl;
        EXPECT_EQ(GetShellFolderW(csidl), std::wstring(wide)) << csidl;
    }
}

}  // namespace
