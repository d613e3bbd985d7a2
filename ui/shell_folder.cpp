// Shell folders: SHFolder.dll is loaded only for the request, so the
// program still starts where it is missing, and the item-list route covers
// that case.
#include "ui/shell_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "ui/system_library.h"

namespace {

using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);

std::string FromFolderLibrary(int csidl) {
    HMODULE library = LoadSystemLibrary(L"SHFolder.dll");
    if (!library)
        return {};
    char path[MAX_PATH] = "";
    auto function = reinterpret_cast<GetFolderPath>(reinterpret_cast<void*>(GetProcAddress(library, "SHGetFolderPathA")));
    if (!function || FAILED(function(nullptr, csidl, nullptr, 0, path)))
        path[0] = '\0';
    FreeLibrary(library);
    return path;
}

std::string FromItemList(int csidl) {
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list)
        return {};
    char path[MAX_PATH] = "";
    if (!SHGetPathFromIDListA(list, path))
        path[0] = '\0';
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&allocator))) {
        allocator->Free(list);
        allocator->Release();
    }
    return path;
}

}  // namespace

std::string GetShellFolder(int csidl) {
    std::string path = FromFolderLibrary(csidl);
    return path.empty() ? FromItemList(csidl) : path;
}
