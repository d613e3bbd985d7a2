// The Help menu's three commands. The viewer of the help file is the window
// captioned with "Packrite" and "Help" that belongs to the process the shell
// started for the file: the builder keeps that process's handle, so it only
// ever raises or closes a viewer it opened itself, and never mistakes a
// later program that got the same process id for it. The viewer may sit
// under a hidden owner window of its own process, so owned windows count.
#include "builder/framework/help.h"

#include <shellapi.h>

#include <string>

#include "builder/framework/files.h"
#include "builder/framework/owner.h"
#include "builder/framework/startup.h"
#include "builder/framework/wide_text.h"
#include "builder/resources/resource.h"

namespace {

// How long a starting viewer may take to show its window before a second
// "View SEA Help..." or the builder's exit gives up looking for it.
constexpr DWORD kViewerStartMs = 5000;

HANDLE viewerProcess = nullptr;  // the process the shell started for the help file

std::string HelpFile() { return g_start.programFolder + "\\SEAHelp.chm"; }

bool IsViewerCaption(HWND window) {
    char caption[256] = "";
    GetWindowTextA(window, caption, sizeof caption);
    const std::string text = caption;
    return text.find("Packrite") != std::string::npos && text.find("Help") != std::string::npos;
}

struct CWindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindViewerWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<CWindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->process && IsWindowVisible(window) && IsViewerCaption(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

bool ViewerRunning() {
    if (viewerProcess && WaitForSingleObject(viewerProcess, 0) == WAIT_TIMEOUT)
        return true;
    if (viewerProcess)
        CloseHandle(viewerProcess);
    viewerProcess = nullptr;
    g_start.helpWindow = nullptr;
    return false;
}

HWND SearchViewerWindow() {
    CWindowSearch search{GetProcessId(viewerProcess), nullptr};
    EnumWindows(FindViewerWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The viewer's window; while the viewer is still starting, waits for it up
// to kViewerStartMs. None when the viewer has ended or shows no such window.
HWND ViewerWindow() {
    if (!ViewerRunning())
        return nullptr;
    if (g_start.helpWindow && IsWindow(g_start.helpWindow))
        return g_start.helpWindow;
    g_start.helpWindow = nullptr;
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND found = SearchViewerWindow())
            return g_start.helpWindow = found;
        if (GetTickCount() - start >= kViewerStartMs || WaitForSingleObject(viewerProcess, 100) != WAIT_TIMEOUT)
            return nullptr;
    }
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
    if (ViewerRunning()) {
        // One viewer at a time: a viewer still starting is not opened twice.
        if (HWND viewer = ViewerWindow()) {
            if (IsIconic(viewer))
                ShowWindow(viewer, SW_RESTORE);
            SetForegroundWindow(viewer);
        }
        return;
    }
    const std::string file = HelpFile();
    const std::wstring wide = Wide(file);
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOCLOSEPROCESS;
    run.hwnd = g_mainWindow;
    run.lpFile = wide.c_str();
    run.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&run))
        viewerProcess = run.hProcess;  // none when the file went to a program already running
}

void CloseHelp() {
    if (HWND viewer = ViewerWindow())
        PostMessageA(viewer, WM_CLOSE, 0, 0);
    if (viewerProcess)
        CloseHandle(viewerProcess);
    viewerProcess = nullptr;
}

void ShowAboutBox() {
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), g_mainWindow, InformationProcedure, 0);
}

void ShowArgumentsBox() {
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ARGUMENTS), g_mainWindow, InformationProcedure, 0);
}
