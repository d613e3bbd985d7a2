#include "tests/support/qvx5/win32/check_tree.h"

#include <windows.h>

#include "foundation/any/utf8.h"
#include "qvx5/format/qvx5/headers.h"
#include "tests/support/qvx5/maker.h"

namespace test_support {

namespace {

// The bits a reader restores; the file system adds others (Wine marks
// every file "archive").
constexpr DWORD compared = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY;

std::string shown(const std::wstring& path) { return any::utf8::encode(path); }

std::string read_all(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(cannot be opened)";
    std::string bytes;
    char block[65536];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
        bytes.append(block, got);
    CloseHandle(file);
    return bytes;
}

// The last-write time as a QVX5 date, or 0 when it cannot be read.
std::uint64_t date_of(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    const std::uint64_t ticks = std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 |
                                data.ftLastWriteTime.dwLowDateTime;
    return ticks / 10000000 - format::qvx5::seconds_1601_to_1904;
}

}  // namespace

std::string sample_difference(const std::wstring& root) {
    for (const sample_entry& e : sample_tree()) {
        std::wstring path = root + L"\\" + any::utf8::decode(e.path);
        for (wchar_t& c : path)
            c = c == L'/' ? L'\\' : c;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return "missing: " + shown(path);
        DWORD expected = (e.attributes ? e.attributes : FILE_ATTRIBUTE_NORMAL) | (e.locked ? FILE_ATTRIBUTE_READONLY : 0);
        if ((attributes & compared) != (expected & compared))
            return "attributes " + std::to_string(attributes) + " instead of " + std::to_string(expected) + ": " +
                   shown(path);
        if (date_of(path) != e.date)
            return "last-write time " + std::to_string(date_of(path)) + " instead of " + std::to_string(e.date) +
                   ": " + shown(path);
        if (!e.folder && read_all(path) != e.data)
            return "different bytes: " + shown(path);
    }
    return "";
}

}  // namespace test_support
