// The narrow (ANSI) forms of the shell folders and temporary names, for
// callers that still take narrow paths (the builder). A file of their own:
// a stub links the wide forms only.
#include "ui/ansi_text.h"
#include "ui/shell_folder.h"
#include "ui/temp_name.h"

namespace {

// The narrow folder must leave room in a 256-byte path for prefix, digits
// and extension.
constexpr std::size_t kTempFolderLimit = 236;

}  // namespace

std::string GetShellFolder(int csidl) { return AnsiText(GetShellFolderW(csidl)); }

std::string TempFolder() {
    const std::string folder = AnsiText(TempFolderW());
    return folder.size() < MAX_PATH ? folder : std::string();
}

std::string MakeTempName(const char* prefix) {
    const std::string folder = TempFolder();
    if (folder.empty() || folder.size() >= kTempFolderLimit)
        return {};
    return folder + prefix + TickDigits(GetTickCount());
}
