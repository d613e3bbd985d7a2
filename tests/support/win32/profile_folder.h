// Where the builder keeps its profiles, favorite icons and address book, as
// the tests that prepare or read them find it (Windows build): the user's
// application data folder, then "Varrow Systems\Tolvex", both made when
// missing. The scripts' twin is wine_profile_folder in tools/wine-env.sh.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace tolvex_test {

inline std::string profile_folder() {
    char appdata[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appdata);
    std::string folder = std::string(appdata) + "\\Varrow Systems";
    CreateDirectoryA(folder.c_str(), nullptr);
    folder += "\\Tolvex";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

}  // namespace tolvex_test
