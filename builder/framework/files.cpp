#include "builder/framework/files.h"

#include <windows.h>
#include <shlobj.h>

#include "builder/framework/wide_text.h"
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

std::string SystemMessage(unsigned long error) {
    wchar_t text[512] = L"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                   sizeof text / sizeof text[0], nullptr);
    std::string message = Utf8(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

std::string ShellFolder(int csidl) {
    // The function's own limit: its buffer holds MAX_PATH characters.
    wchar_t path[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, path)))
        return {};
    return Utf8(path);
}

namespace {

std::wstring Variable(const wchar_t* name) {
    std::wstring value(std::size_t(GetEnvironmentVariableW(name, nullptr, 0)), L'\0');
    value.resize(value.empty() ? 0 : GetEnvironmentVariableW(name, value.data(), DWORD(value.size())));
    return value;
}

// The system's temporary folder with its final backslash. The system's own
// function gives up on a folder of MAX_PATH characters or more; the
// variables it reads (TMP, then TEMP) may still name one, and the wide file
// functions take it.
std::string WideTempFolder() {
    if (const std::wstring folder = TempFolderW(); !folder.empty())
        return Utf8(folder);
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
        std::wstring value = Variable(name);
        if (value.empty() || !IsFolder(Utf8(value)))
            continue;
        if (value.back() != L'\\')
            value += L'\\';
        return Utf8(value);
    }
    return {};
}

}  // namespace

std::string TempName(const char* prefix) {
    const std::string folder = WideTempFolder();
    if (folder.empty())
        return {};
    return folder + prefix + TickDigits(GetTickCount());
}
