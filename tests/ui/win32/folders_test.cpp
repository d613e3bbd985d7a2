// Temporary names and shell folders under Wine: the pieces the builder and
// the stubs take their files' places from.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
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

    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    EXPECT_EQ(TempFolder(), folder);
    EXPECT_EQ(TempFolder().back(), '\\');
    const std::string name = MakeTempName("SEA_");
    ASSERT_EQ(name.size(), std::strlen(folder) + 8);
    EXPECT_EQ(name.substr(0, std::strlen(folder)), folder);
    EXPECT_EQ(name.substr(std::strlen(folder), 4), "SEA_");
    EXPECT_EQ(name.find_first_not_of("0123456789", std::strlen(folder) + 4), std::string::npos);
}

TEST(TempName, AFolderTooLongForAPathGivesNoName) {
    // The folder must leave room for prefix, digits and extension in 256
    // bytes: 235 characters still do, 236 do not.
    char saved[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", saved, sizeof saved);
    char root[MAX_PATH];
    GetTempPathA(MAX_PATH, root);
    for (std::size_t length : {235u, 236u}) {
        std::string folder = root;
        folder.append(length - folder.size() - 1, 'x');
        folder += '\\';
        ASSERT_EQ(folder.size(), length);
        SetEnvironmentVariableA("TMP", folder.c_str());
        ASSERT_EQ(TempFolder(), folder) << "the system reports the folder as given";
        EXPECT_EQ(MakeTempName("BAT_").empty(), length == 236) << length;
    }
    SetEnvironmentVariableA("TMP", saved[0] ? saved : nullptr);
}

TEST(TempName, TheWideFormsTakeAnyFolderTheSystemNames) {
    // Longer than the 236 characters the narrow names leave room for, and
    // with characters outside the ANSI page (a user name in another
    // script): the wide name is made all the same.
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
    EXPECT_EQ(MakeTempName("BAT_"), "") << "no narrow name for it";
    SetEnvironmentVariableW(L"TMP", saved[0] ? saved : nullptr);
}

TEST(ShellFolder, TheSystemsFolders) {
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_APPDATA}) {
        char expected[MAX_PATH] = "";
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, expected))) << csidl;
        EXPECT_EQ(GetShellFolder(csidl), expected) << csidl;
        wchar_t wide[MAX_PATH] = L"";
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, wide))) << csidl;
        EXPECT_EQ(GetShellFolderW(csidl), std::wstring(wide)) << csidl;
    }
}

}  // namespace
