// File names that Create makes, the expansion path rule and the command
// line's token splitting: tables of the cases that matter. (Temporary names
// are tested with the rest of ui/ in tests/ui.)
#include <gtest/gtest.h>

#include "builder/framework/command_line.h"
#include "builder/panels/general_panel.h"
#include "builder/sea/names.h"
#include "tests/builder/builder_harness.h"

namespace {

TEST(Names, UniqueNamesNumberInFrontOfTheExtension) {
    const std::string folder = harness::work_folder("unique");
    for (const char* name : {"data.exe", "data_1.exe", "plain", "long.extension8", "seven.abcdefg"})
        harness::write_file(folder + "\\" + name, "x");
    CreateDirectoryA((folder + "\\a.b").c_str(), nullptr);
    harness::write_file(folder + "\\a.b\\file", "x");

    struct Case {
        const char* given;
        const char* expected;
    } cases[] = {
        {"fresh.exe", "fresh.exe"},                // nothing there: unchanged
        {"data.exe", "data_2.exe"},                // data.exe and data_1.exe exist
        {"plain", "plain_1"},                      // no extension
        {"long.extension8", "long.extension8_1"},  // over seven characters: no extension
        {"seven.abcdefg", "seven_1.abcdefg"},      // seven characters still count
        {"a.b\\file", "a.b\\file_1"},              // a dot in a folder name is no extension
        {"a.b", "a_1.b"},                          // a folder counts as taken too
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeUniqueName(folder + "\\" + c.given), folder + "\\" + c.expected) << c.given;
}

TEST(Names, SeaNamesCutAThreeLetterExtension) {
    EXPECT_EQ(SeaName("D:\\Data\\Photos.zip"), "D:\\Data\\Photos.exe");
    EXPECT_EQ(SeaName("setup.txt"), "setup.exe");
    EXPECT_EQ(SeaName("my.archive"), "my.archive.exe");
    EXPECT_EQ(SeaName("Report"), "Report.exe");
}

TEST(Names, ExpansionPathRule) {
    struct Case {
        const char* path;
        bool valid;
    } cases[] = {
        {"<recipient's temp folder>\\Setup", true},  // letter case of tokens ignored
        {"<Recipient's Desktop>", true},
        {"<Folder containing SEA>/x", true},
        {"<Recipient's Desktop>Setup", false},       // token followed by other text
        {"C:", false},
        {"C:x", false},
        {"c:/a", true},
        {"D:\\", true},
        {"\\\\server\\share\\folder", false},         // network share
        {"relative\\folder", false},
        {"1:\\x", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidExpansionPath(c.path), c.valid) << c.path;
}

TEST(Names, CommandLineTokens) {
    using tokens = std::vector<std::string>;
    struct Case {
        const char* line;
        tokens expected;
    } cases[] = {
        {"\"C:\\My Files\\a.zip\" -quiet -profile Standard", {"C:\\My Files\\a.zip", "-quiet", "-profile", "Standard"}},
        {"'C:\\My Files\\a.zip'", {"C:\\My Files\\a.zip"}},                   // single quotes alike
        {"\"C:\\data\\x.zip\"more", {"C:\\data\\x.zip", "more"}},             // the quote ends the token
        {"\"it's here\"", {"its here"}},            // another quote takes over closing
        {"  a\tb \x01\x02 c", {"ab", "c"}},         // control characters inside a token are dropped
        {"caf\xE9.zip", {"caf\xE9.zip"}},                                     // code page characters kept
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.line;

    const std::string long_token(32767 + 45, 'x');
    EXPECT_EQ(SplitCommandLine(long_token.c_str()), (tokens{std::string(32767, 'x'), std::string(45, 'x')}));
}

}  // namespace
