#include "ui/system_library.h"

#include <commctrl.h>

#include <cstring>
#include <cwchar>

void RestrictLibrarySearch() {
    // Both are looked up: SetDefaultDllDirectories needs the loader update
    // of Windows 7 (KB2533623), SetDllDirectoryW Windows XP SP1.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
    if (auto setDefault = LibraryFunction<SetDefaultDirectories>(kernel, "SetDefaultDllDirectories"))
        if (setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
            return;
    using SetDirectory = BOOL(WINAPI*)(const wchar_t*);
    if (auto set = LibraryFunction<SetDirectory>(kernel, "SetDllDirectoryW"))
        set(L"");
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
    // Where the flag is refused (no loader update), the full path in the
    // system folder gives the same result.
    if (HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
        return module;
    if (GetLastError() != ERROR_INVALID_PARAMETER)
        return nullptr;
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    const std::size_t size = std::wcslen(name) + 1;
    if (length == 0 || length + 1 + size > MAX_PATH)
        return nullptr;
    path[length] = L'\\';
    std::memcpy(path + length + 1, name, size * sizeof *name);
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE LoadCommonControls(DWORD classes) {
    HMODULE library = LoadSystemLibrary(L"comctl32.dll");
    // Libraries older than version 4.70 have only the entry point that
    // registers every class.
    using InitEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    using Init = void(WINAPI*)();
    if (auto initEx = LibraryFunction<InitEx>(library, "InitCommonControlsEx")) {
        const INITCOMMONCONTROLSEX request{sizeof request, classes};
        initEx(&request);
    } else if (auto init = LibraryFunction<Init>(library, "InitCommonControls")) {
        init();
    }
    return library;
}
