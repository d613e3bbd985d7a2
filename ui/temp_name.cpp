// Temporary names from the system's temporary folder and the tick count.
#include "ui/temp_name.h"

#include "foundation/yo/system_file.h"

std::wstring TempFolderW() {
    // The system reports at most MAX_PATH characters and the terminator,
    // and gives up on a longer folder; the variables it reads (TMP, then
    // TEMP) may still name one, which the file layer takes.
    std::wstring folder(32767, L'\0');  // the longest value a variable has
    DWORD length = GetTempPathW(MAX_PATH + 1, folder.data());
    if (length > MAX_PATH)
        length = 0;
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
        if (length != 0)
            break;
        length = GetEnvironmentVariableW(name, folder.data(), DWORD(folder.size()));
        bool directory = false;
        if (length >= folder.size() || !yo::system_file::attributes(folder.c_str(), directory) || !directory)
            length = 0;
    }
    folder.resize(length);
    if (length != 0 && folder.back() != L'\\')
        folder += L'\\';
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

std::wstring MakeTempNameW(const wchar_t* prefix) {
    std::wstring name = TempFolderW();
    if (!name.empty()) {
        const std::string digits = TickDigits(GetTickCount());
        name += prefix + std::wstring(digits.begin(), digits.end());
    }
    return name;
}
