// Shell folders: SHFolder.dll is loaded only for the request, so the
// program still starts where it is missing, and the item-list route covers
// that case.
#include "ui/shell_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "ui/system_library.h"

namespace {

using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);

std::wstring FromFolderLibrary(int csidl) {
    HMODULE library = LoadSystemLibrary(L"SHFolder.dll");
    if (!library)
        return {};
    wchar_t path[MAX_PATH] = L"";
    auto function = LibraryFunction<GetFolderPath>(library, "SHGetFolderPathW");
    if (!function || FAILED(function(nullptr, csidl, nullptr, 0, path)))
        path[0] = L'\0';
    FreeLibrary(library);
    return path;
}

std::wstring FromItemList(int csidl) {
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list)
        return {};
    wchar_t path[MAX_PATH] = L"";
    if (!SHGetPathFromIDListW(list, path))
        path[0] = L'\0';
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&allocator))) {
        allocator->Free(list);
        allocator->Release();
    }
    return path;
}

}  // namespace

std::wstring GetShellFolderW(int csidl) {
    std::wstring path = FromFolderLibrary(csidl);
    return path.empty() ? FromItemList(csidl) : path;
}
