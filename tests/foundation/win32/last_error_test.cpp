// The exact message of a failed open as the recipient sees it under Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include "foundation/un/exception.h"
#include "foundation/yo/path.h"

namespace {

TEST(LastErrorWin32, FailedOpenMessage) {
    const char* missing = "C:\\no such folder\\b.txt";
    HANDLE file = CreateFileA(missing, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_EQ(file, INVALID_HANDLE_VALUE);
    DWORD code = GetLastError();
    // The folder itself is missing, so the error is path-not-found rather than file-not-found, and
    // the expected message shows code 3.
    ASSERT_EQ(code, DWORD(ERROR_PATH_NOT_FOUND));
    char system_text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, system_text,
                   sizeof system_text, nullptr);
    std::string text = system_text;
    // Trailing CR, LF and periods are removed because message() supplies the single final period
    // itself.
    while (!text.empty() && strchr("\r\n.", text.back()))
        text.pop_back();
    try {
        SetLastError(code);
        yo::throw_last_error(yo::path(std::string(missing)), "cannot open", "yo::fork");
        FAIL() << "no exception";
    } catch (const un::exception& e) {
        // The full line reads where, " exception: ", what, the quoted path, then the code and the
        // system text.
        EXPECT_EQ(e.message(), "yo::fork exception: cannot open \"C:\\no such folder\\b.txt\"; 3 " + text + ".");
    }
}

TEST(LastErrorWin32, OemPageIsTheConverters) {
    EXPECT_EQ(GetOEMCP(), 437u) << "tests assume a default Wine prefix";
}

}  // namespace
