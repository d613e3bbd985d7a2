#include "ui/system_library.h"

#include <commctrl.h>

namespace {

template <typename Function>
Function Procedure(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

void RestrictLibrarySearch() {
    // Both are looked up: SetDefaultDllDirectories needs the loader update
    // of Windows 7 (KB2533623), SetDllDirectoryW Windows XP SP1.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
    if (auto setDefault = Procedure<SetDefaultDirectories>(kernel, "SetDefaultDllDirectories"))
        if (setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
            return;
    using SetDirectory = BOOL(WINAPI*)(const wchar_t*);
    if (auto set = Procedure<SetDirectory>(kernel, "SetDllDirectoryW"))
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
    if (length == 0 || length + 1 + lstrlenW(name) >= MAX_PATH)
        return nullptr;
    path[length] = L'\\';
    lstrcpyW(path + length + 1, name);
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE LoadCommonControls(DWORD classes) {
    HMODULE library = LoadSystemLibrary(L"comctl32.dll");
    // Libraries older than version 4.70 have only the entry point that
    // registers every class.
    using InitEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    using Init = void(WINAPI*)();
    if (auto initEx = Procedure<InitEx>(library, "InitCommonControlsEx")) {
        const INITCOMMONCONTROLSEX request{sizeof request, classes};
        initEx(&request);
    } else if (auto init = Procedure<Init>(library, "InitCommonControls")) {
        init();
    }
    return library;
}
