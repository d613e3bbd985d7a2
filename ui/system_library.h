// Libraries that are not on the system's known-DLL list are loaded from the
// system folder only, never from the folder the program was started from
// (a SEA runs from a Downloads folder beside whatever else lies there).
#pragma once

#include <windows.h>

// The library from the system folder, or null when it is not there. The
// caller frees it with FreeLibrary.
HMODULE LoadSystemLibrary(const wchar_t* name);
