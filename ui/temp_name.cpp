// Temporary names from the system's temporary folder and the tick count.
#include "ui/temp_name.h"

namespace {

// The folder must leave room in a 256-byte path for prefix, digits and
// extension.
constexpr std::size_t kTempFolderLimit = 236;

}  // namespace

std::string TempFolder() {
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder)
        return {};
    return std::string(folder, length);
}

// By hand rather than through the runtime's formatted printing, which a
// stub would otherwise link for four digits.
std::string TickDigits(DWORD tick) {
    std::string digits(4, '0');
    for (int i = 3; i >= 0; --i, tick /= 10)
        digits[i] = char('0' + tick % 10);
    return digits;
}

std::string MakeTempName(const char* prefix) {
    const std::string folder = TempFolder();
    if (folder.empty() || folder.size() >= kTempFolderLimit)
        return {};
    return folder + prefix + TickDigits(GetTickCount());
}
