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

// The system's own function gives up on a temporary folder of MAX_PATH
// characters or more; the variables it reads name one all the same, and the
// builder and the stubs take it from there, TMP first, when it is a folder.
TEST(TempName, AFolderPastTheSystemsLimitComesFromTheVariables) {
    std::wstring saved[2];
    const wchar_t* names[2] = {L"TMP", L"TEMP"};
    for (int i = 0; i < 2; ++i) {
        saved[i].resize(32767);
        saved[i].resize(GetEnvironmentVariableW(names[i], saved[i].data(), DWORD(saved[i].size())));
    }
    wchar_t root[MAX_PATH];
    GetTempPathW(MAX_PATH, root);
    const std::wstring folder = std::wstring(root) + std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b');
    const std::wstring other = folder + L"\\c";
    CreateDirectoryW((L"\\\\?\\" + std::wstring(root) + std::wstring(150, L'a')).c_str(), nullptr);
    CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
    CreateDirectoryW((L"\\\\?\\" + other).c_str(), nullptr);
    const std::wstring missing = folder + L"\\missing";
    struct Case {
        const char* why;
        std::wstring tmp, temp, expected;
    } cases[] = {
        {"TMP names a long folder", folder, other, folder + L"\\"},
        {"TMP's ends in a backslash already", folder + L"\\", other, folder + L"\\"},
        {"TMP's is missing: TEMP's", missing, other, other + L"\\"},
        {"neither is a folder", missing, missing, L""},
    };
    for (const Case& c : cases) {
        SetEnvironmentVariableW(L"TMP", c.tmp.c_str());
        SetEnvironmentVariableW(L"TEMP", c.temp.c_str());
        EXPECT_EQ(TempFolderW(), c.expected) << c.why;
    }
    SetEnvironmentVariableW(L"TMP", folder.c_str());
    const std::wstring name = MakeTempNameW(L"SEA_");
    EXPECT_EQ(name.substr(0, folder.size() + 5), folder + L"\\SEA_");
    EXPECT_EQ(name.size(), folder.size() + 9);
    for (int i = 0; i < 2; ++i)
        SetEnvironmentVariableW(names[i], saved[i].empty() ? nullptr : saved[i].c_str());
    RemoveDirectoryW((L"\\\\?\\" + other).c_str());
    RemoveDirectoryW((L"\\\\?\\" + folder).c_str());
    RemoveDirectoryW((L"\\\\?\\" + std::wstring(root) + std::wstring(150, L'a')).c_str());
}

TEST(ShellFolder, TheSystemsFolders) {
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_APPDATA}) {
        wchar_t wide[MAX_PATH] = L"";
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, wide))) << csidl;
        EXPECT_EQ(GetShellFolderW(csidl), std::wstring(wide)) << csidl;
    }
}

}  // namespace
