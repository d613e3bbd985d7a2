/*
 * Answers whether a UTF-8 path names a file or a folder by reading its attributes, removes files,
 * turns system error codes into text, and gives the shell and temporary folders in UTF-8. Each
 * path goes through SystemPath before it reaches a wide-character call. An empty path counts as
 * missing without the system being asked, so Exists, IsFile and IsFolder are all false for it.
 */
#include "builder/framework/files.h"

#include <windows.h>

#include "builder/framework/wide_text.h"
#include "ui/shell_folder.h"
#include "ui/temp_name.h"

namespace {

DWORD Attributes(const std::string& path) {
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(SystemPath(path).c_str());
}

}  // namespace

bool Exists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFile(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(const std::string& path) { return DeleteFileW(SystemPath(path).c_str()) != FALSE; }

// Language 0 lets the system choose. System texts end in a line break, which the loop strips along
// with trailing spaces. An unknown code leaves the buffer empty, which gives "".
std::string SystemMessage(unsigned long error) {
    wchar_t text[512] = L"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                   sizeof text / sizeof text[0], nullptr);
    std::string message = Utf8(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

std::string ShellFolder(int csidl) { return Utf8(GetShellFolderW(csidl)); }

std::string TempName(const char* prefix) { return Utf8(MakeTempNameW(Wide(prefix).c_str())); }
