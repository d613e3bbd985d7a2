// Paths reach the system through the wide-character functions, as the stubs'
// own file layer does: a test sees every name the program under test made,
// also names the ANSI page cannot hold. A path is read as UTF-8 when it is
// well-formed UTF-8, else in the ANSI page (the builder's tests speak the
// builder's ANSI); names found are given back in UTF-8.
#include "tests/support/guidriver/files.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace guidriver {

// Each conversion first sizes with a null buffer. MB_ERR_INVALID_CHARS makes ill-formed UTF-8,
// such as a lone 0xE9 byte, return 0, which switches to the ANSI page without the flag. An empty
// path skips the retry.
std::wstring wide(const std::string& path) {
    UINT page = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int count = MultiByteToWideChar(page, flags, path.data(), int(path.size()), nullptr, 0);
    if (count == 0 && !path.empty()) {
        page = CP_ACP;
        flags = 0;
        count = MultiByteToWideChar(page, flags, path.data(), int(path.size()), nullptr, 0);
    }
    // When both pages fail, the result is an empty string.
    std::wstring text(count > 0 ? std::size_t(count) : 0, L'\0');
    if (count > 0)
        MultiByteToWideChar(page, flags, path.data(), int(path.size()), text.data(), count);
    return text;
}

std::string utf8(const wchar_t* text) {
    // A length of -1 makes the count include the terminator. A count of 0 or 1 (failure or empty
    // text) leaves a single '\0' to pop, giving "".
    const int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(count > 1 ? std::size_t(count) : 1, '\0');
    if (count > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), count, nullptr, nullptr);
    bytes.pop_back();  // the terminator
    return bytes;
}

std::string windows_path(std::string unix_path) {
    // For example, "/home/x/out" becomes "Z:\home\x\out".
    std::replace(unix_path.begin(), unix_path.end(), '/', '\\');
    return "Z:" + unix_path;
}

std::string unix_path(const std::string& windows_path) {
    // Z: is stripped only when present; any other path just gets forward slashes, so "C:\x"
    // becomes "C:/x".
    std::string path = windows_path.compare(0, 2, "Z:") == 0 ? windows_path.substr(2) : windows_path;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

int run_on_host(const std::string& command, const std::string& folder, int timeout_ms) {
    // Deleted first so that a status left by an earlier run is not read as this command's.
    const std::string status = folder + "\\host status";
    DeleteFileW(wide(status).c_str());
    // The command goes to sh as one argument: it must hold no double quote.
    std::string line = "/bin/sh -c \"PATH=/usr/bin:/bin; " + command + "; echo $? >'" + unix_path(status) + ".new'; mv '" +
                       unix_path(status) + ".new' '" + unix_path(status) + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // The status is written under a ".new" name and then moved, so the poll below never reads a
    // half-written number. For example, an exit of 3 leaves "3" and a newline, which atoi reads as
    // 3.
    if (!CreateProcessA("Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return -1;
    // Both handles are closed at once, because the end of the command is detected through the
    // status file, not through the process.
    if (started.hThread)
        CloseHandle(started.hThread);
    if (started.hProcess)
        CloseHandle(started.hProcess);
    // The time is counted in 50 ms sleeps, not by the clock, so time spent reading the file is not
    // counted.
    for (int waited = 0; waited < timeout_ms; waited += 50) {
        const std::string text = read_file(status);
        if (!text.empty())
            return std::atoi(text.c_str());
        Sleep(50);
    }
    return -1;
}

bool exists(const std::string& path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool is_folder(const std::string& path) {
    DWORD attributes = GetFileAttributesW(wide(path).c_str());
    // A missing path gives false, as does a file.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string read_file(const std::string& path) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    // Sized by GetFileSize, then trimmed to the bytes actually read, so a short read returns only
    // what arrived.
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD done = 0;
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    CloseHandle(file);
    bytes.resize(done);
    return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS replaces any existing file. When the open fails, nothing is written and
    // nothing is reported.
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD done = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    CloseHandle(file);
}

std::vector<std::string> matching(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    // For example, folder "out" with pattern "SEA_*.exe" searches "out\SEA_*.exe". No match
    // returns an empty list.
    HANDLE search = FindFirstFileW(wide(folder + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = utf8(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

void remove_tree(const std::string& path) {
    const std::wstring native = wide(path);
    DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // The read-only attribute is cleared first, so read-only files and folders can be deleted as
    // well.
    SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(native.c_str());
        return;
    }
    // Children are removed depth-first, because RemoveDirectoryW removes only empty folders.
    for (const std::string& name : matching(path))
        remove_tree(path + "\\" + name);
    RemoveDirectoryW(native.c_str());
}

// One-sided: extra entries in actual are not reported. Walks expected in the order the file search
// lists it, stops at the first difference and compares file contents whole.
std::string tree_difference(const std::string& expected, const std::string& actual) {
    for (const std::string& name : matching(expected)) {
        std::string want = expected + "\\" + name, got = actual + "\\" + name;
        if (is_folder(want)) {
            if (!is_folder(got))
                return "missing folder " + got;
            if (std::string d = tree_difference(want, got); !d.empty())
                return d;
        } else if (!exists(got)) {
            return "missing file " + got;
        } else if (read_file(want) != read_file(got)) {
            return "different bytes in " + got;
        }
    }
    return {};
}

}  // namespace guidriver
