// Temporary names from the system's temporary folder and the tick count.
#include "ui/temp_name.h"

std::wstring TempFolder() {
    // The length asked for first, so no folder is too long for the buffer.
    const DWORD needed = GetTempPathW(0, nullptr);
    if (needed == 0)
        return {};
    std::wstring folder(needed, L'\0');
    const DWORD length = GetTempPathW(needed, folder.data());
    if (length == 0 || length >= needed)
        return {};
    folder.resize(length);
    return folder;
}

// By hand rather than through the runtime's formatted printing, which a
// stub would otherwise link for four digits.
std::string TickDigits(DWORD tick) {
    std::string digits(4, '0');
    for (int i = 3; i >= 0; --i, tick /= 10)
        digits[i] = char('0' + tick % 10);
    return digits;
}

std::wstring MakeTempName(const wchar_t* prefix) {
    const std::wstring folder = TempFolder();
    if (folder.empty())
        return {};
    const std::string digits = TickDigits(GetTickCount());
    return folder + prefix + std::wstring(digits.begin(), digits.end());
}
