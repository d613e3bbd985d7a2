/*
 * Reads the program's path into a 32768-character buffer; a failed or cut-off read returns empty.
 */
#include "ui/program_file.h"

#include <windows.h>

std::wstring ProgramFileW() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    path.resize(length < path.size() ? length : 0);
    return path;
}
