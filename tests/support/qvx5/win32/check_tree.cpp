#include "tests/support/qvx5/win32/check_tree.h"

#include <windows.h>

#include <algorithm>

#include "foundation/any/utf8.h"
#include "qvx5/format/qvx5/headers.h"
#include "tests/support/qvx5/maker.h"
#include "tests/support/guidriver/files.h"

namespace test_support {

namespace {

// The bits a reader restores; the file system adds others (Wine marks
// every file "archive"). Wine keeps no read-only state for folders (it
// ignores the bit there), so a locked folder is only a folder here.
constexpr DWORD compared = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD compared_for_folders = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY;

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

std::string sample_difference(const std::string& root) {
    for (const sample_entry& e : sample_tree()) {
        std::string shown = root + "\\" + e.path;
        std::replace(shown.begin(), shown.end(), '/', '\\');
        const std::wstring path = any::utf8::decode(shown);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return "missing: " + shown;
        DWORD expected = (e.attributes ? e.attributes : FILE_ATTRIBUTE_NORMAL) | (e.locked ? FILE_ATTRIBUTE_READONLY : 0);
        const DWORD mask = e.folder ? compared_for_folders : compared;
        if ((attributes & mask) != (expected & mask))
            return "attributes " + std::to_string(attributes) + " instead of " + std::to_string(expected) + ": " + shown;
        if (date_of(path) != e.date)
            return "last-write time " + std::to_string(date_of(path)) + " instead of " + std::to_string(e.date) + ": " +
                   shown;
        if (!e.folder && guidriver::read_file(shown) != e.data)
            return "different bytes: " + shown;
    }
    return "";
}

}  // namespace test_support
