// ASCII-only letter case, as switches, tokens, extensions and folder
// prefixes are compared in the builder and the stubs.
#include "foundation/any/ascii.h"

#include <gtest/gtest.h>

namespace {

// Each case ignores the case of ASCII letters only. '@' and '`' differ by 0x20, as 'A' and 'a' do,
// and so do '[' and '{', yet none of them match. The code-page letters \xC9 and \xE9 also stay
// distinct, while the ASCII letters around them fold.
TEST(Ascii, PrefixesIgnoreTheCaseOfAsciiLettersOnly) {
    struct Case {
        const char* text;
        const char* prefix;
        bool starts;
        const char* why;
    } cases[] = {
        {"C:\\Users\\Ann\\Desktop\\Files", "c:\\users\\ann\\desktop", true, "a folder in other letter case"},
        {"-QUIET", "-quiet", true, "a switch"},
        {"abc", "", true, "the empty prefix"},
        {"ab", "abc", false, "the text is shorter"},
        {"C:\\Users\\\xC9va", "C:\\Users\\\xE9va", false, "code-page letters keep their case"},
        {"C:\\Users\\\xC9va", "C:\\USERS\\\xC9VA", true, "only the ASCII letters fold"},
        {"[x]", "{X}", false, "brackets are no letters"},
        {"@", "`", false, "the bytes before A and a"},
    };
    // Each row's why is printed on failure, so a failing row is named, not numbered.
    for (const Case& c : cases)
        EXPECT_EQ(StartsWithAsciiNoCase(c.text, c.prefix), c.starts) << c.why;
}

// Whether a chosen folder lies on the desktop: only whole components count.
TEST(Ascii, FoldersMatchWholeComponents) {
    // The folder must end where the path reaches a separator or its end. "DesktopOld" starts with
    // "Desktop" as text but is false. "C:\" already ends in its separator and holds "C:\Data". An
    // empty folder holds nothing.
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
        const char* why;
    } cases[] = {
        {"C:\\Users\\ann\\Desktop\\Files\\", "C:\\Users\\ann\\Desktop", true, "below it"},
        {"c:\\users\\ann\\desktop", "C:\\Users\\ann\\Desktop", true, "the folder itself, other case"},
        {"C:\\Users\\ann\\DesktopOld\\", "C:\\Users\\ann\\Desktop", false, "a longer sibling name"},
        {"C:\\Data", "C:\\", true, "a root that ends in its separator"},
        {"C:\\Data", "", false, "no folder known"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartsWithFolder(c.path, c.folder), c.inside) << c.why;
}

TEST(Ascii, EqualityAndExtensions) {
    EXPECT_TRUE(EqualsAsciiNoCase("-No_Browse", "-no_browse"));
    EXPECT_FALSE(EqualsAsciiNoCase("-no_browser", "-no_browse"));  // a prefix is not equal

    // Each expected extension starts at the last dot, keeps the dot and upper-cases only ASCII
    // letters: "archive.tar.gz" gives ".GZ". A name without a dot gives the empty text.
    struct Case {
        const char* path;
        const char* extension;
        const char* why;
    } cases[] = {
        {"D:\\Data\\Photos.zip", ".ZIP", "upper-cased"},
        {"notes.QvX", ".QVX", "mixed case"},
        {"archive.tar.gz", ".GZ", "from the last dot"},
        {"caf\xE9.z\xEDp", ".Z\xEDP", "code-page letters unchanged"},
        {"README", "", "no dot"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpperExtension(c.path), c.extension) << c.why;
}

}  // namespace
