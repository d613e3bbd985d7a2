// The Open and Save dialogs from the system folder only. The common dialog
// library is a known DLL, but it imports the common controls, which are not:
// where the system keeps no known-DLL list (Wine), that import would be
// looked up in the builder's folder first. So the builder imports no common
// dialog library: tolvex_core compiles <commdlg.h> with WINCOMMDLGAPI empty
// (builder/CMakeLists.txt), and the calls land on the plain functions below,
// which load the library from the system folder at the first call (after
// RestrictLibrarySearch, so its own imports come from there too) and
// forward. A dialog function added without its forwarder fails the import
// check (tools/check_imports.py).
#include <windows.h>
#include <commdlg.h>

#include "ui/system_library.h"

namespace {

using Chooser = BOOL(WINAPI*)(LPOPENFILENAMEW);

// The library stays loaded for the process once a dialog has shown.
Chooser Bound(const char* name) {
    static HMODULE library = LoadSystemLibrary(L"comdlg32.dll");
    return LibraryFunction<Chooser>(library, name);
}

}  // namespace

extern "C" {

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW chooser) {
    static const Chooser function = Bound("GetOpenFileNameW");
    return function && function(chooser);
}

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW chooser) {
    static const Chooser function = Bound("GetSaveFileNameW");
    return function && function(chooser);
}

}  // extern "C"
