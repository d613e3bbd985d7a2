/*
 * Windows file helpers built on the ANSI API: mapping a Unix path onto drive Z:, testing existence
 * and whether a path is a folder, reading or writing a whole file, listing a folder's entries that
 * match a pattern, and deleting a tree. Failures are not reported. A file that cannot be opened
 * reads as empty, a write that cannot open does nothing, and a search that finds nothing gives an
 * empty list. remove_tree relies on matching to find each folder's children.
 */
#include "tools/guidriver/files.h"

#include <windows.h>

#include <algorithm>

namespace guidriver {

// Example: "/home/a.txt" becomes "Z:\home\a.txt"; a relative "x/y" becomes "Z:x\y".
std::string windows_path(std::string unix_path) {
    std::replace(unix_path.begin(), unix_path.end(), '/', '\\');
    return "Z:" + unix_path;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool is_folder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string read_file(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    // The buffer is sized to the file's length as GetFileSize reports it, then trimmed to the
    // count ReadFile says it read.
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD done = 0;
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    CloseHandle(file);
    bytes.resize(done);
    return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file, and share mode 0 keeps other handles off it until
    // it is closed.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD done = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    CloseHandle(file);
}

std::vector<std::string> matching(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // FindFirstFileA returns the first match together with the handle, which is why the loop below
    // is a do-while.
    HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = found.cFileName;
        // "." and ".." are skipped so that remove_tree never recurses into the folder itself or
        // into its parent.
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

void remove_tree(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // The attributes are reset to normal first so that a read-only file or folder can still be
    // deleted.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA(path.c_str());
        return;
    }
    // Children go first, depth first, because RemoveDirectoryA removes only an empty folder.
    for (const std::string& name : matching(path))
        remove_tree(path + "\\" + name);
    RemoveDirectoryA(path.c_str());
}

}  // namespace guidriver
