// What the builder learns once at start-up, before the main window exists:
// its own folder, the system's version class and the command line's requests.
#pragma once

#include <windows.h>

#include <string>

struct CStartup {
    std::string programFolder;  // where tolvex.exe and its help file are, UTF-8
    // 1: 95 family below x.10; 2: other 95 family; 3: NT before 5.0;
    // 4: NT 5.0 and any NT x.0; 5: NT 5.x or later with a non-zero minor.
    int versionClass = 0;
    bool noBrowse = false;
    bool quiet = false;  // cleared again when the quiet build fails
    // From the command line, UTF-8.
    std::string profileArgument;
    std::string archiveArgument;
    // A token that names a switch the builder does not know, or "-profile"
    // with nothing after it: a quiet run cannot do what was asked.
    std::string unusableArgument;
    HWND helpWindow = nullptr;
    // What the program returns (README: "Exit statuses"): 0 the quiet build
    // made its SEA or the window was closed; 1 a quiet build failed (and no
    // Create made a SEA afterwards); 2 a command line it cannot use.
    int exitStatus = 0;
};

constexpr int kExitBuildFailed = 1;
constexpr int kExitUnusableCommandLine = 2;

extern CStartup g_start;
