// The file layer's exact Windows behaviour: error texts with the system's
// codes and wording, sharing and the release of a forgotten handle, file
// times as Windows stores them, and a read that ends at a closed pipe.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/un/exception.h"
#include "foundation/yo/item.h"

namespace yo {
namespace {

constexpr const char* root = "fork_win32.tmp";

std::string system_text(DWORD code) {
    char buffer[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                   sizeof buffer, nullptr);
    std::string text = buffer;
    while (!text.empty() && strchr("\r\n.", text.back()))
        text.pop_back();
    return text;
}

// The line the stub shows for a failed fork operation.
std::string fork_message(const char* what, const std::string& path, DWORD code) {
    return "yo::fork exception: " + std::string(what) + " \"" + path + "\"; " + std::to_string(code) + " " +
           system_text(code) + ".";
}

template <class F>
std::string message_of(F f) {
    try {
        f();
    } catch (const un::exception& e) {
        return e.message();
    }
    return "no exception";
}

class ForkWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        TearDown();
        CreateDirectoryA(root, nullptr);
    }
    void TearDown() override {
        for (const char* name : {"\\a.bin", "\\b.bin", "\\made\\a.bin", "\\made\\b.bin"})
            DeleteFileA((std::string(root) + name).c_str());
        for (const wchar_t* name : {L"\\made\\\u00C9.bin", L"\\made\\\u0131.bin"})
            DeleteFileW((wide_root() + name).c_str());
        RemoveDirectoryA((std::string(root) + "\\made").c_str());
        RemoveDirectoryA(root);
    }
    static std::string name(const char* leaf) { return std::string(root) + "\\" + leaf; }
    static std::wstring wide_root() { return std::wstring(root, root + std::strlen(root)); }
};

// In a folder the layer made, names match as Windows matches them: another
// case of a name it created is found, and a name outside plain ASCII is
// asked of the system; creating one makes the layer forget what it knew,
// since it might be another spelling of a plain name.
TEST_F(ForkWin32, ExistsInAFolderTheLayerMadeMatchesAsWindows) {
    const std::wstring made = wide_root() + L"\\made";
    directory(yo::path(any::string(made))).create(false);
    auto at = [&](const wchar_t* leaf) { return yo::path(any::string(made + L"\\" + leaf)); };
    auto behind_the_layer = [&](const wchar_t* leaf) {
        CloseHandle(CreateFileW((made + L"\\" + leaf).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    };
    file made_a(at(L"a.bin"));
    made_a.create(false);
    made_a.data().close(true);
    EXPECT_TRUE(file(at(L"A.BIN")).exists());

    behind_the_layer(L"\u00C9.bin");
    EXPECT_TRUE(file(at(L"\u00E9.bin")).exists()) << "another case outside ASCII";

    file dotless(at(L"\u0131.bin"));
    dotless.create(false);
    dotless.data().close(true);
    behind_the_layer(L"b.bin");
    EXPECT_TRUE(file(at(L"b.bin")).exists()) << "forgotten after a name outside ASCII was created";
}

TEST_F(ForkWin32, ExactErrorTexts) {
    file missing(yo::path(any::string(name("missing.bin"))));
    EXPECT_EQ(message_of([&] { missing.data().open(); }),
              fork_message("cannot open", name("missing.bin"), ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(message_of([&] { missing.data().size(); }),
              fork_message("cannot determine the size of", name("missing.bin"), ERROR_INVALID_HANDLE));
    EXPECT_EQ(message_of([&] { missing.data().remove(true); }),
              fork_message("cannot delete", name("missing.bin"), ERROR_FILE_NOT_FOUND));

    file a(yo::path(any::string(name("a.bin"))));
    a.create(false);
    a.data().close(true);
    EXPECT_EQ(message_of([&] { a.create(false); }), fork_message("cannot create", name("a.bin"), ERROR_FILE_EXISTS));

    EXPECT_EQ(message_of([] { directory(yo::path(any::string(name("no\\such")))).create(false); }),
              "yo::directory exception: cannot create " + name("no\\such") + ".");
    EXPECT_EQ(message_of([] { directory(yo::path(any::string(name("no\\such")))).remove(true); }),
              "yo::directory exception: cannot delete " + name("no\\such") + ".");
}

// A path too long for the system's own parsing is made full and goes behind
// the "\\?\" prefix; one the system reads as a device ("\\.\COM1") is
// refused as an invalid name rather than sent on as a network path.
TEST_F(ForkWin32, ALongPathThatNamesADeviceIsRefused) {
    const std::string long_folder = name(std::string(250, 'd').c_str());
    for (const char* device : {"\\COM1", "\\nul.txt"}) {
        file at_device(yo::path(any::string(long_folder + device)));
        EXPECT_EQ(message_of([&] { at_device.data().open(); }),
                  fork_message("cannot open", long_folder + device, ERROR_INVALID_NAME))
            << device;
    }
}

TEST_F(ForkWin32, SharingFollowsTheOpenMode) {
    file a(yo::path(any::string(name("a.bin"))));
    a.create(true);  // no sharing while it is being written
    file second(a.path());
    EXPECT_EQ(message_of([&] { second.data().open(); }),
              fork_message("cannot open", name("a.bin"), ERROR_SHARING_VIOLATION));
    a.data().close(true);
    a.data().open();  // readers share reading and writing
    second.data().open();
    second.data().close(true);
    a.data().close(true);
}

// Only Windows refuses to open a file that another handle holds without
// sharing, so only here can a leaked handle show.
TEST_F(ForkWin32, DestroyingAnOpenForkReleasesTheFile) {
    {
        file a(yo::path(any::string(name("a.bin"))));
        a.create(true);
        a.data().write("abc", 3);
    }  // no close: an error unwinding past the writer looks like this
    file again(yo::path(any::string(name("a.bin"))));
    EXPECT_NO_THROW(again.data().open_rw());
    again.data().close(true);
    EXPECT_NO_THROW(again.data().remove(true));
}

TEST_F(ForkWin32, SetTimesStoresTheLastWriteTime) {
    file a(yo::path(any::string(name("a.bin"))));
    a.create(true);
    a.data().close(true);
    const std::uint64_t when = 125000000000000000ull;  // 1997
    EXPECT_TRUE(a.set_times({}, yo::time(when), {}));
    HANDLE h = CreateFileA(name("a.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME written{};
    GetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);
    EXPECT_EQ(std::uint64_t(written.dwHighDateTime) << 32 | written.dwLowDateTime, when);
}

TEST_F(ForkWin32, ReadAtABrokenPipeReturnsWhatCame) {
    HANDLE read_end, write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    DWORD written;
    WriteFile(write_end, "abc", 3, &written, nullptr);
    CloseHandle(write_end);
    HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, read_end);
    {
        file pipe(empty_path);
        pipe.data().open_stdin();
        char buffer[10];
        EXPECT_EQ(pipe.data().read(buffer, 10), 3u);
        EXPECT_EQ(pipe.data().read(buffer, 10), 0u);  // broken pipe: the end, no error
        EXPECT_FALSE(pipe.data().is_char_device());
    }
    SetStdHandle(STD_INPUT_HANDLE, saved);
    CloseHandle(read_end);
}

}  // namespace
}  // namespace yo
