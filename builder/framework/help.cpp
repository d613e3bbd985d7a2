// The Help menu's three commands. The viewer of the help file is recognised
// by the process the shell starts for it, rather than by a window title, so
// no fixed pause is needed after opening it.
#include "builder/framework/help.h"

#include <shellapi.h>

#include <string>

#include "builder/framework/files.h"
#include "builder/framework/owner.h"
#include "builder/framework/startup.h"
#include "builder/resources/resource.h"

namespace {

DWORD helpProcess = 0;

std::string HelpFile() { return std::string(g_start.programFolder) + "\\SEAHelp.chm"; }

struct CWindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindViewerWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<CWindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->process && IsWindowVisible(window) && !GetWindow(window, GW_OWNER)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND ViewerWindow() {
    if (g_start.helpWindow && IsWindow(g_start.helpWindow))
        return g_start.helpWindow;
    g_start.helpWindow = nullptr;
    if (!helpProcess)
        return nullptr;
    CWindowSearch search{helpProcess, nullptr};
    EnumWindows(FindViewerWindow, reinterpret_cast<LPARAM>(&search));
    return g_start.helpWindow = search.found;
}

// Both boxes close with OK and the close box; Escape is ignored on purpose.
INT_PTR CALLBACK InformationProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK)
            EndDialog(dialog, IDOK);
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void UpdateHelpMenu(HMENU menu) {
    EnableMenuItem(menu, IDM_HELP, MF_BYCOMMAND | (Exists(HelpFile()) ? MF_ENABLED : MF_GRAYED));
}

void OpenHelp() {
    if (HWND viewer = ViewerWindow()) {
        ShowWindow(viewer, SW_RESTORE);
        SetForegroundWindow(viewer);
        return;
    }
    const std::string file = HelpFile();
    SHELLEXECUTEINFOA run{};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOCLOSEPROCESS;
    run.hwnd = g_mainWindow;
    run.lpFile = file.c_str();
    run.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&run) || !run.hProcess)
        return;
    helpProcess = GetProcessId(run.hProcess);
    CloseHandle(run.hProcess);
}

void CloseHelp() {
    if (HWND viewer = ViewerWindow())
        PostMessageA(viewer, WM_CLOSE, 0, 0);
}

void ShowAboutBox() {
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), g_mainWindow, InformationProcedure, 0);
}

void ShowArgumentsBox() {
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ARGUMENTS), g_mainWindow, InformationProcedure, 0);
}
