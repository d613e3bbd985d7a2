// Temporary names from the system's temporary folder and the tick count.
#include "ui/temp_name.h"

#include <cstdio>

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

std::string TickDigits(DWORD tick) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04lu", static_cast<unsigned long>(tick % 10000));
    return digits;
}

std::string MakeTempName(const char* prefix) {
    const std::string folder = TempFolder();
    if (folder.empty() || folder.size() >= kTempFolderLimit)
        return {};
    return folder + prefix + TickDigits(GetTickCount());
}
