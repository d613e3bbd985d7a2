#include "foundation/yo/win32/system_path.h"

#include <windows.h>

#include <cwchar>

namespace yo {

system_path::system_path(const wchar_t* path) : text_(path) {
    if (std::wcslen(path) < MAX_PATH - 12 || std::wcsncmp(path, L"\\\\?\\", 4) == 0)
        return;
    // The full path lands behind room for the longest prefix, which is then
    // written in front of it: no copy of a path of up to 32767 characters.
    constexpr std::size_t room = 6, longest = 32768;
    prefixed_.assign(room + longest, L'\0');
    wchar_t* const full = prefixed_.data() + room;
    const DWORD length = GetFullPathNameW(path, DWORD(longest), full, nullptr);
    if (length == 0 || length >= longest)
        return;  // the call itself then says what is wrong
    if (full[1] == L':' && full[2] == L'\\') {
        text_ = full - 4;  // "\\?\C:\..."
        std::wmemcpy(full - 4, L"\\\\?\\", 4);
    } else if (std::wcsncmp(full, L"\\\\.\\", 4) == 0 || std::wcsncmp(full, L"\\\\?\\", 4) == 0) {
        text_ = nullptr;
    } else if (std::wcsncmp(full, L"\\\\", 2) == 0) {
        text_ = full - 6;  // "\\?\UNC" over the first backslash, the second kept
        std::wmemcpy(full - 6, L"\\\\?\\UNC", 7);
    }
}

}  // namespace yo
