// The expansion path rule and the command line's token splitting: tables of
// the cases that matter. (The SEA's names are tested with the assembly
// library in tests/assembly, temporary names with the rest of ui/ in
// tests/ui.)
#include <gtest/gtest.h>

#include "builder/framework/command_line.h"
#include "builder/panels/general_panel.h"
#include "tests/builder/builder_harness.h"

namespace {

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
        EXPECT_EQ(assembly::is_valid_expansion_path(c.path), c.valid) << c.path;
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
