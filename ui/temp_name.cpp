// Temporary names from the system's temporary folder and the tick count.
#include "ui/temp_name.h"

std::wstring TempFolderW() {
    // The system reports at most MAX_PATH characters and the terminator.
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return {};
    return std::wstring(folder, length);
}

// By hand rather than through the runtime's formatted printing, which a
// stub would otherwise link for four digits.
std::string TickDigits(DWORD tick) {
    std::string digits(4, '0');
    for (int i = 3; i >= 0; --i, tick /= 10)
        digits[i] = char('0' + tick % 10);
    return digits;
}

std::wstring MakeTempNameW(const wchar_t* prefix) {
    std::wstring name = TempFolderW();
    if (!name.empty()) {
        const std::string digits = TickDigits(GetTickCount());
        name += prefix + std::wstring(digits.begin(), digits.end());
    }
    return name;
}
