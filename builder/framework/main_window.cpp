// The main window: panel creation and placement, tab switching and the
// commands of its buttons and menus.
#include "builder/framework/main_window.h"

#include <commctrl.h>

#include "builder/framework/help.h"
#include "builder/framework/owner.h"
#include "builder/framework/panels.h"
#include "builder/framework/profile.h"
#include "builder/framework/startup.h"
#include "builder/resources/resource.h"
#include "builder/sea/create_sea.h"

// Set in OnInit, that is while CreateDialogParamA is still running and before Create returns.
HWND g_mainWindow = nullptr;

namespace {

// Stays 0 until a command or the close box sets 1 or 2; nothing here sets it back.
int endCode = 0;

HWND Tabs() { return GetDlgItem(g_mainWindow, IDC_TABS); }

// Puts a panel into the tab control's display area: 1 pixel in from the
// left, right below the row of tabs, 4 pixels narrower and 6 shorter.
void PlacePanel(HWND panel) {
    // Example: the tab control at (10,20) in the main window, a client area of 400x300 and a tab
    // row whose bottom is 24 place the panel at (11,44) with a size of 396x270.
    HWND tabs = Tabs();
    RECT box, client, row;
    GetWindowRect(tabs, &box);
    MapWindowPoints(nullptr, g_mainWindow, reinterpret_cast<POINT*>(&box), 2);
    GetClientRect(tabs, &client);
    TabCtrl_GetItemRect(tabs, 0, &row);
    const int rowHeight = row.bottom;
    SetWindowPos(panel, nullptr, box.left + 1, box.top + rowHeight, client.right - 4,
                 client.bottom - rowHeight - 6, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

HWND CMainWindow::Create(HINSTANCE instance) {
    // The object is pending while the dialog is made, so that SharedDialogProcedure can reach it
    // from the first messages on, WM_INITDIALOG included.
    CWindowObject::SetPending(new CMainWindow);
    HWND window = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, SharedDialogProcedure, 0);
    CWindowObject::DropPending();
    return window;
}

int CMainWindow::EndCode() { return endCode; }

bool CMainWindow::SwitchPanelByKey(const MSG& message) {
    // GetKeyState is negative while a key is down, so a non-negative value means Ctrl is not held.
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || GetKeyState(VK_CONTROL) >= 0)
        return false;
    // Only keys aimed at the main window or one of its descendants switch panels; other top-level
    // windows keep Ctrl+Tab.
    if (!g_mainWindow || (message.hwnd != g_mainWindow && !IsChild(g_mainWindow, message.hwnd)))
        return false;
    g_panels.ShowNext(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
    return true;
}

void CMainWindow::AddPanels() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    g_panels.SetTabs(Tabs());
    // The map is ordered by dialog id, and that order gives the order of the tabs.
    for (const auto& [dialog, factory] : RegisteredPanels()) {
        HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(dialog), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
        HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
        auto* dialogTemplate = loaded ? static_cast<LPCDLGTEMPLATEA>(LockResource(loaded)) : nullptr;
        if (!dialogTemplate)
            continue;
        CWindowObject::SetPending(factory());
        HWND panel = CreateDialogIndirectParamA(instance, dialogTemplate, Window(), SharedDialogProcedure, 0);
        CWindowObject::DropPending();  // a failed creation leaves it unused
        if (!panel)
            continue;
        // A negative slot means no room. The new panel is destroyed and no further panels are
        // added.
        const int slot = g_panels.Add(panel);
        if (slot < 0) {
            DestroyWindow(panel);
            break;
        }
        char caption[64] = "";
        // The tab's text is the panel dialog's caption, cut at 63 characters.
        GetWindowTextA(panel, caption, sizeof caption);
        TCITEMA tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = caption;
        SendMessageA(Tabs(), TCM_INSERTITEMA, slot, reinterpret_cast<LPARAM>(&tab));
        PlacePanel(panel);
    }
}

void CMainWindow::OnInit() {
    HWND window = Window();
    g_mainWindow = window;
    SetMenu(window, LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDM_MAIN)));
    RECT box;
    GetWindowRect(window, &box);
    // The dialog template's size has no room for the menu set afterwards, so the window grows by
    // one menu-bar height to keep its client area.
    SetWindowPos(window, nullptr, 0, 0, box.right - box.left, box.bottom - box.top + GetSystemMetrics(SM_CYMENU),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateHelpMenu(GetMenu(window));
    // The minimise box is added only for version class 5 when -no_browse was not given.
    if (g_start.versionClass == 5 && !g_start.noBrowse)
        SetWindowLongPtrA(window, GWL_STYLE, GetWindowLongPtrA(window, GWL_STYLE) | WS_MINIMIZEBOX);
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_TOLVEX));
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    EnableWindow(GetDlgItem(window, IDOK), FALSE);

    AddPanels();
    g_panels.Show(0);

    // A failed profile argument stops only a quiet run; an interactive run goes on with whatever
    // settings were loaded.
    if (!LoadProfileArgument(g_start.profileArgument) && g_start.quiet) {
        // A quiet build with the wrong settings would be no build at all.
        g_start.exitStatus = kExitUnusableCommandLine;
        return;
    }
    if (g_start.quiet) {
        // A quiet run builds at once. On success WM_CLOSE is posted, which HandleMessage turns
        // into end code 2. On failure quiet is dropped, so the window stays for the creator, and
        // the exit status records the failure.
        if (CreateSea(true)) {
            PostMessageA(window, WM_CLOSE, 0, 0);
        } else {
            g_start.quiet = false;
            g_start.exitStatus = kExitBuildFailed;
        }
    }
}

void CMainWindow::OnCommand(int id) {
    switch (id) {
    case IDOK:
        // Only a successful build clears the exit status. The window closes afterwards only with
        // -no_browse (end code 1); otherwise it stays open for another build.
        if (CreateSea(g_start.quiet)) {
            g_start.exitStatus = 0;  // what a failed quiet build asked for is done now
            if (g_start.noBrowse)
                endCode = 1;
        }
        break;
    case IDCANCEL:
    case IDM_EXIT:
        endCode = 2;
        break;
    case IDM_ABOUT:
        ShowAboutBox();
        break;
    case IDM_ARGUMENTS:
        ShowArgumentsBox();
        break;
    case IDM_HELP:
        OpenHelp();
        break;
    case IDM_LOAD_PROFILE:
        LoadProfile();
        break;
    case IDM_SAVE_PROFILE:
        SaveProfile();
        break;
    }
}

LRESULT CMainWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        OnInit();
        return FALSE;  // the focus is already on the tab control
    // TRUE is returned for every notification, whichever control sent it.
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lparam);
        if (header->idFrom == IDC_TABS && header->code == TCN_SELCHANGE)
            g_panels.ShowSelected();
        return TRUE;
    }
    case WM_COMMAND:
        OnCommand(LOWORD(wparam));
        return TRUE;
    case WM_CLOSE:
        // The window is not destroyed here. End code 2 is set and TRUE keeps the default handling
        // from running.
        endCode = 2;
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return ForwardMouse(message, wparam, lparam);
    case WM_SHOW_CONTROL: {
        HWND control = reinterpret_cast<HWND>(wparam);
        // SlotOf finds the slot of the panel that holds the control, and an EM_SETSEL of 0 to -1
        // selects all of its text.
        g_panels.Show(g_panels.SlotOf(control));
        SetFocus(control);
        SendMessageA(control, EM_SETSEL, 0, -1);
        return TRUE;
    }
    default:
        return FALSE;
    }
}
