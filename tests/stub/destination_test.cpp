// Resolving the creator's expansion path: tokens, separators, the final
// backslash and parent steps, as plain text (no folders involved).
#include "stub/app/destination.h"

#include <gtest/gtest.h>

namespace {

using settings::location;
using wendlock::self::path_capacity;
using wendlock::self::resolve_path;

// Stands in for the lookup of each location's real folder; location::none gets an empty string.
// The temp folder ends in its own backslash, which the temp case below expects to survive as a
// double backslash.
std::string tokens(location where) {
    switch (where) {
    case location::desktop:
        return "C:\\Users\\ann\\Desktop";
    case location::temp_folder:
        return "C:\\Temp\\";
    case location::sea_folder:
        return "D:\\Downloads";
    default:
        return {};
    }
}

struct resolve_case {
    const char* why;
    const char* path;
    const char* resolved;
};

// resolve_path rewrites the string in place. It replaces a leading token with its folder, turns
// slashes into backslashes, and removes each "name\.." pair. It ends the result with exactly one
// backslash. A ".." with no folder before it stays as text, and "C:" is no folder: "C:\a\..\..\b"
// loses "a\.." and becomes "C:\..\b\".
TEST(Destination, ResolvesTokensSeparatorsAndParentSteps) {
    const resolve_case cases[] = {
        {"desktop token as stored", "<Recipient's Desktop>\\Expanded Files", "C:\\Users\\ann\\Desktop\\Expanded Files\\"},
        {"desktop token in lower case", "<recipient's desktop>\\Expanded Files",
         "C:\\Users\\ann\\Desktop\\Expanded Files\\"},
        {"temp token: the folder's own backslash stays", "<RECIPIENT'S TEMP FOLDER>\\X", "C:\\Temp\\\\X\\"},
        {"SEA folder token alone", "<Folder containing SEA>", "D:\\Downloads\\"},
        {"a token counts only at the start", "C:\\<Folder containing SEA>", "C:\\<Folder containing SEA>\\"},
        {"slashes become backslashes", "C:/Data/New", "C:\\Data\\New\\"},
        {"a final backslash is not doubled", "C:\\Data\\", "C:\\Data\\"},
        {"parent step removed", "C:\\a\\b\\..\\c", "C:\\a\\c\\"},
        {"parent steps in a row", "C:\\a\\b\\c\\..\\..\\d", "C:\\a\\d\\"},
        {"no folder before ..: kept", "C:\\..\\x", "C:\\..\\x\\"},
        {"more .. than folders: the rest kept", "C:\\a\\..\\..\\b", "C:\\..\\b\\"},
        {"a name with dots is no parent step", "C:\\a\\...\\b..\\c", "C:\\a\\...\\b..\\c\\"},
        {"parent step after a token", "<Folder containing SEA>\\a\\..\\out", "D:\\Downloads\\out\\"},
        {"relative path: nothing to resolve", "Files", "Files\\"},
        {"empty path", "", "\\"},
    };
    for (const resolve_case& c : cases) {
        std::string path = c.path;
        // Every one of these paths is within the length limit, so each call must succeed.
        EXPECT_TRUE(resolve_path(path, tokens)) << c.why;
        EXPECT_EQ(path, c.resolved) << c.why;
    }
}

// When the lookup gives an empty folder, the token stays in the path as typed. The path still gets
// its final backslash, and the call still reports success.
TEST(Destination, UnknownFolderLeavesTheTokenInPlace) {
    std::string path = "<Recipient's Desktop>\\Files";
    EXPECT_TRUE(resolve_path(path, [](location) { return std::string(); }));
    EXPECT_EQ(path, "<Recipient's Desktop>\\Files\\");
}

TEST(Destination, PathsAsLongAsTheSystemTakes) {
    // Deep below the SEA's folder: past the 255 characters of a narrow
    // buffer, which the wide functions leave behind.
    std::string deep = "<Folder containing SEA>\\" + std::string(300, 'x');
    ASSERT_TRUE(resolve_path(deep, tokens));
    // The call succeeded and the result grew past 300 characters, so the token was replaced and
    // nothing was cut at a narrow limit.
    EXPECT_GT(deep.size(), 300u);

    // The system's own limit stays: 32767 characters with the final
    // backslash fit, one more does not.
    std::string longest = "C:\\" + std::string(path_capacity - 5, 'y');
    EXPECT_TRUE(resolve_path(longest, tokens));
    EXPECT_EQ(longest.size(), path_capacity - 1);
    std::string beyond = "C:\\" + std::string(path_capacity - 4, 'y');
    EXPECT_FALSE(resolve_path(beyond, tokens));
}

}  // namespace
