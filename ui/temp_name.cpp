// Temporary names from the system's temporary folder and the tick count.
#include "ui/temp_name.h"

std::wstring TempFolder() {
    // The system reports at most MAX_PATH characters and the terminator.
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return {};
    return std::wstring(folder, length);
}

// By hand rather than through the runtime's formatted printing, which a
// stub would otherwise link for four digits.
std::wstring TickDigits(DWORD tick) {
    std::wstring digits(4, L'0');
    for (int i = 3; i >= 0; --i, tick /= 10)
        digits[i] = wchar_t(L'0' + tick % 10);
    return digits;
}

std::wstring MakeTempName(const wchar_t* prefix) {
    std::wstring name = TempFolder();
    if (!name.empty())
        name += prefix + TickDigits(GetTickCount());
    return name;
}
