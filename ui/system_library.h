// Libraries that are not on the system's known-DLL list are loaded from the
// system folder only, never from the folder the program was started from
// (a SEA runs from a Downloads folder beside whatever else lies there).
//
// The rule for all three programs: they import statically only the known
// DLLs that tools/check_imports.py accepts (the build refuses any other), call
// RestrictLibrarySearch first thing, and load everything else here.
#pragma once

#include <windows.h>

// The first call of each program, before anything loads a library: every
// library loaded by name from then on, by the program or by a system library
// on its behalf, comes from the system folder only. Where the system cannot
// restrict the search that far (before the loader update of Windows 7), the
// current folder at least leaves the search.
void RestrictLibrarySearch();

// The library from the system folder, or null when it is not there. The
// caller frees it with FreeLibrary.
HMODULE LoadSystemLibrary(const wchar_t* name);

// A function of a loaded library, typed; null when the library is null or
// does not export it.
template <typename Function>
Function LibraryFunction(HMODULE library, const char* name) {
    // Through void*: a function pointer of one type is not cast to another.
    return library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

// The common controls from the system folder with the window classes of
// `classes` (ICC_ flags) registered; null when the library is missing. The
// classes live in the library, so it stays loaded while windows use them.
HMODULE LoadCommonControls(DWORD classes);
