/*
 * Windows versions through the ANSI calls; a missing path gives INVALID_FILE_ATTRIBUTES, and
 * RemoveDirectoryA fails on a folder that is not empty.
 */
#include "stub/app/folders.h"

#include <windows.h>

namespace wendlock::self {

bool folder_exists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool make_folder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool remove_folder(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

}  // namespace wendlock::self
