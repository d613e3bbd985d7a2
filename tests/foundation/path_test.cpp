// yo::path splitting, joining and naming; portable, so run on both builds.
#include "foundation/yo/path.h"

#include <gtest/gtest.h>

namespace yo {
namespace {

// Flattens the components into wide strings so that a whole split can be compared with one vector
// literal, and a mismatch prints every part.
std::vector<std::wstring> parts(const path& p) {
    std::vector<std::wstring> out;
    for (const any::string& c : p.components())
        out.push_back(c.wide());
    return out;
}

TEST(Path, Split) {
    struct split_case {
        const wchar_t* text;
        const wchar_t* separators;
        std::vector<std::wstring> components;
    };
    // Each character of the second string splits on its own. A separator at the end leaves an
    // empty last component, two in a row leave an empty one between them, and empty text has no
    // components at all.
    const split_case cases[] = {
        {L"a\\b/c", L"\\/", {L"a", L"b", L"c"}},
        {L"dir/", L"/", {L"dir", L""}},  // a folder entry
        {L"", L"/", {}},
        {L"a//b", L"/", {L"a", L"", L"b"}},
        {L"a\\b", L"/", {L"a\\b"}},  // an archive name: backslash is no separator
        {L"\\lead", L"\\/", {L"", L"lead"}},
        {L"name", L"\\/", {L"name"}},
    };
    for (const split_case& c : cases)
        EXPECT_EQ(parts(path(std::wstring(c.text), c.separators)), c.components) << c.text;
}

TEST(Path, JoinUsesTheFirstSeparator) {
    // Joining uses only the first character of the separator set. So "a/b", split on "\\/", comes
    // back as a\b, while the same text split on "/" alone joins with "/".
    EXPECT_EQ(path(std::wstring(L"a/b"), L"\\/").join().wide(), L"a\\b");
    EXPECT_EQ(path(std::wstring(L"a/b"), L"/").join().wide(), L"a/b");
    path built;
    built.append(std::wstring(L"C:"));
    built.append(std::wstring(L"dir"));
    // A path built by append, with no separators given, joins with a backslash, so its set starts
    // with "\\".
    EXPECT_EQ(built.join().wide(), L"C:\\dir");
}

// A path keeps its root through split, join and parent: a SEA started from a
// share must find its own file, and a destination on a share must stay there.
TEST(Path, RootsSurviveSplitJoinAndParent) {
    // Each case gives the text, its expected join, and the join of its parent.
    struct root_case {
        const char* reason;
        const wchar_t* text;
        const wchar_t* joined;
        const wchar_t* parent;
    };
    const root_case cases[] = {
        {"UNC", L"\\\\server\\share\\dir\\setup.exe", L"\\\\server\\share\\dir\\setup.exe",
         L"\\\\server\\share\\dir"},
        {"UNC share root", L"\\\\server\\share\\x", L"\\\\server\\share\\x", L"\\\\server\\share"},
        {"drive-absolute", L"C:\\dir\\x", L"C:\\dir\\x", L"C:\\dir"},
        {"root-relative", L"\\dir\\x", L"\\dir\\x", L"\\dir"},
        {"right below the root", L"\\x", L"\\x", L"\\"},
        {"host-absolute joins with the first separator", L"/tmp/a b/x", L"\\tmp\\a b\\x", L"\\tmp\\a b"},
        {"relative", L"dir\\x", L"dir\\x", L"dir"},
        {"a trailing separator stays", L"C:\\dir\\", L"C:\\dir\\", L"C:\\dir"},
    };
    for (const root_case& c : cases) {
        const path p{std::wstring(c.text)};
        EXPECT_EQ(p.join().wide(), c.joined) << c.reason;
        EXPECT_EQ(p.parent().join().wide(), c.parent) << c.reason;
        // Splitting the joined text again must give the same text. A lost root would show here as
        // "\\\\server" turning into "server".
        EXPECT_EQ(path(p.join()).join().wide(), c.joined) << c.reason << ": split again";
        path appended = p.parent();
        // The parent plus the last name must rebuild the original. For "\\x" the parent is "\\",
        // and appending "x" must give "\\x", not a doubled separator. In the trailing-separator
        // case the last name is the empty component.
        appended.append(p.last());
        EXPECT_EQ(appended.join().wide(), c.joined) << c.reason << ": parent plus name";
    }
}

// The extension starts at the last dot of the last component and keeps its case. A name that
// starts with its only dot, such as ".hidden", is all extension.
TEST(Path, StemAndExtension) {
    struct name_case {
        const wchar_t* text;
        const wchar_t* stem;
        const wchar_t* extension;
    };
    const name_case cases[] = {
        {L"x\\abc.tar.zip", L"abc.tar", L".zip"},
        {L"x\\README", L"README", L""},
        {L"archive.ZIP", L"archive", L".ZIP"},
        {L".hidden", L"", L".hidden"},
        {L"", L"", L""},
    };
    for (const name_case& c : cases) {
        path p(std::wstring(c.text));
        EXPECT_EQ(p.stem().wide(), c.stem) << c.text;
        EXPECT_EQ(p.extension().wide(), c.extension) << c.text;
    }
}

TEST(Path, ParentAndEditing) {
    path entry(std::wstring(L"a/b/c"), L"/");
    path up = entry.parent();
    EXPECT_EQ(up.join().wide(), L"a\\b") << "a parent has file separators";
    // A parent always gets the file separator set, whatever the child was split on.
    EXPECT_EQ(up.separators(), L"\\/");
    // A single component has no parent, and neither has an empty path.
    EXPECT_TRUE(path(std::wstring(L"one")).parent().empty());
    EXPECT_TRUE(path().parent().empty());

    entry.remove_last();
    EXPECT_EQ(entry.size(), 2u);
    EXPECT_EQ(entry.last().wide(), L"b");
    // reset empties the path and puts back the default separators.
    entry.reset();
    EXPECT_TRUE(entry.empty());
    EXPECT_EQ(entry.separators(), L"\\/");
}

}  // namespace
}  // namespace yo
