// Temporary names under Wine: what the helpers add to the system's calls
// (names from the tick count, a free name found among taken ones, any
// folder the system names carried whole), which the builder and the stubs
// take their files' places from. The shell folders are met where they are
// used: the stub's location tokens (tests/stub/win32/destination_run_test.cpp).
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "ui/temp_name.h"

namespace {

TEST(TempName, TheLastFourDigitsOfTheTickCount) {
    EXPECT_EQ(TickDigits(1234567), "4567");
    EXPECT_EQ(TickDigits(1000005), "0005");  // leading zeros kept
    EXPECT_EQ(TickDigits(42), "0042");
    EXPECT_EQ(TickDigits(0xFFFFFFFF), "7295");  // the largest tick count
}

TEST(TempName, ANameIsThePrefixAndFourDigitsInAnyFolderTheSystemNames) {
    // A folder of over 240 characters, some outside the ANSI page (a user
    // name in another script): the name is made in it all the same.
    wchar_t saved[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
    wchar_t root[MAX_PATH];
    GetTempPathW(MAX_PATH, root);
    const std::wstring folder = std::wstring(root) + L"\u65E5\u672C" + std::wstring(240 - wcslen(root), L'x') + L"\\";
    SetEnvironmentVariableW(L"TMP", folder.c_str());
    const std::wstring temp = TempFolderW();
    const std::wstring name = MakeTempNameW(L"BAT_");
    SetEnvironmentVariableW(L"TMP", saved[0] ? saved : nullptr);
    EXPECT_EQ(temp, folder) << "carried whole, with its final backslash";
    ASSERT_EQ(name.size(), folder.size() + 8);
    EXPECT_EQ(name.substr(0, folder.size() + 4), folder + L"BAT_");
    EXPECT_EQ(name.find_first_not_of(L"0123456789", folder.size() + 4), std::wstring::npos);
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

// The names tried, in order, by a creation that finds the first `taken`
// names taken (answering `taken_error`) and then answers `then` (0: made).
struct attempt {
    std::vector<std::string> tried;
    bool made = false;
    DWORD error = 0;
};
attempt create_among(DWORD taken, DWORD taken_error, DWORD then) {
    attempt result;
    result.made = CreateUnderFreeDigits([&](const std::string& digits) {
        result.tried.push_back(digits);
        const bool free = result.tried.size() > taken;
        SetLastError(free ? then : taken_error);
        return free && then == 0;
    });
    result.error = GetLastError();
    return result;
}

TEST(TempName, AFreeNameIsFoundAmongTakenOnes) {
    const struct {
        const char* reason;
        DWORD taken, taken_error, then;
        bool made;
        std::size_t tries;
        DWORD error;  // kept for the caller when nothing was made
    } cases[] = {
        {"a free name at once", 0, ERROR_FILE_EXISTS, 0, true, 1, 0},
        {"three taken: the fourth, the next numbers", 3, ERROR_FILE_EXISTS, 0, true, 4, 0},
        {"a folder made under the name answers differently: taken too", 2, ERROR_ALREADY_EXISTS, 0, true, 3, 0},
        {"another error: no further name is tried", 1, ERROR_FILE_EXISTS, ERROR_ACCESS_DENIED, false, 2,
         ERROR_ACCESS_DENIED},
        {"every one of the ten thousand taken", 10000, ERROR_FILE_EXISTS, 0, false, 10000, ERROR_FILE_EXISTS},
    };
    for (const auto& c : cases) {
        const attempt a = create_among(c.taken, c.taken_error, c.then);
        EXPECT_EQ(a.made, c.made) << c.reason;
        ASSERT_EQ(a.tried.size(), c.tries) << c.reason;
        if (!c.made) {
            EXPECT_EQ(a.error, c.error) << c.reason;
        }
        // Consecutive numbers from the tick count, past 9999 back to 0000.
        for (std::size_t i = 1; i < a.tried.size(); ++i)
            EXPECT_EQ(std::stoi(a.tried[i]), (std::stoi(a.tried[i - 1]) + 1) % 10000) << c.reason << ", try " << i;
    }
}

}  // namespace
