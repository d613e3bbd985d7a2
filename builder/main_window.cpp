// The main window: panel creation and placement, tab switching and the
// commands of its buttons and menus.
#include "builder/main_window.h"

#include <commctrl.h>

#include "builder/create_sea.h"
#include "builder/help.h"
#include "builder/profile.h"
#include "builder/resource.h"
#include "builder/startup.h"

// AddPanels fills the slots in tab order, ShowPanel keeps shown up to date, and OnCommand and
// WM_CLOSE set endCode.
CPanelTable g_panels;
// Set in OnInit during WM_INITDIALOG, not in Create. Tabs, PlacePanel and ShowPanelOf all read it,
// so they work only from then on.
HWND g_mainWindow = nullptr;

namespace {

// Looked up again on each call, through g_mainWindow.
HWND Tabs() { return GetDlgItem(g_mainWindow, IDC_TABS); }

// Null when the object attached to the window is not a CPanel.
CPanel* PanelOf(HWND window) { return dynamic_cast<CPanel*>(CWindowObject::FromWindow(window)); }

// Puts a panel into the tab control's display area: 1 pixel in from the
// left, right below the row of tabs, 4 pixels narrower and 6 shorter.
void PlacePanel(HWND panel) {
    HWND tabs = Tabs();
    RECT box, client, row;
    GetWindowRect(tabs, &box);
    // Converts the two screen corners into the main window's client coordinates, which
    // SetWindowPos expects for a child window.
    MapWindowPoints(nullptr, g_mainWindow, reinterpret_cast<POINT*>(&box), 2);
    GetClientRect(tabs, &client);
    TabCtrl_GetItemRect(tabs, 0, &row);
    // The first tab's rect lies in the tab control's own client coordinates, so its bottom is the
    // height of the row. Example: tab control at (10,10) with client 400x300 and a row bottom of
    // 22 gives a panel at (11,32) of size 396x272.
    const int rowHeight = row.bottom;
    SetWindowPos(panel, nullptr, box.left + 1, box.top + rowHeight, client.right - 4,
                 client.bottom - rowHeight - 6, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

HWND CMainWindow::Create(HINSTANCE instance) {
    // The object is registered as pending before the dialog exists, because the dialog's first
    // messages, WM_INITDIALOG among them, arrive inside CreateDialogParamA. DropPending clears it
    // afterwards, whether or not creation succeeded.
    CWindowObject::SetPending(new CMainWindow);
    HWND window = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, SharedDialogProcedure, 0);
    CWindowObject::DropPending();
    return window;
}

void CMainWindow::AddPanels() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    int slot = 0;
    // Every dialog id from IDD_GENERAL to IDD_POST is tried. An id without a factory or a dialog
    // template is skipped, and no more than 8 panels are made.
    for (int dialog = IDD_GENERAL; dialog <= IDD_POST && slot < CPanelTable::slots; ++dialog) {
        CPanelFactory factory = PanelFactory(dialog);
        HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(dialog), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
        HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
        auto* dialogTemplate = loaded ? static_cast<LPCDLGTEMPLATEA>(LockResource(loaded)) : nullptr;
        if (!factory || !dialogTemplate)
            continue;
        CWindowObject::SetPending(factory());
        // The main window is the parent, so ShowPanelOf's walk up the parents stops at the panel
        // itself.
        HWND panel = CreateDialogIndirectParamA(instance, dialogTemplate, Window(), SharedDialogProcedure, 0);
        CWindowObject::DropPending();  // a failed creation leaves it unused
        if (!panel)
            continue;
        // slot grows only on success, so a skipped id leaves no gap. Tab index and slot index stay
        // equal, and ShowPanel and ShowPanelOf rely on that.
        g_panels.panels[slot++] = panel;
        char caption[64] = "";
        GetWindowTextA(panel, caption, sizeof caption);
        TCITEMA tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = caption;
        SendMessageA(Tabs(), TCM_INSERTITEMA, slot - 1, reinterpret_cast<LPARAM>(&tab));
        // Placed after the insert, because PlacePanel measures the rect of tab 0, which exists
        // only once a tab has been added.
        PlacePanel(panel);
    }
}

void CMainWindow::OnInit() {
    HWND window = Window();
    // Must come before AddPanels, since Tabs and PlacePanel read g_mainWindow.
    g_mainWindow = window;
    SetMenu(window, LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDM_MAIN)));
    RECT box;
    GetWindowRect(window, &box);
    // The height grows by one menu bar, so the client area keeps its size now that the menu takes
    // room.
    SetWindowPos(window, nullptr, 0, 0, box.right - box.left, box.bottom - box.top + GetSystemMetrics(SM_CYMENU),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateHelpMenu(GetMenu(window));
    if (g_start.versionClass == 5 && !g_start.noBrowse)
        SetWindowLongPtrA(window, GWL_STYLE, GetWindowLongPtrA(window, GWL_STYLE) | WS_MINIMIZEBOX);
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_TOLVEX));
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    EnableWindow(GetDlgItem(window, IDOK), FALSE);

    AddPanels();
    // TabCtrl_SetCurSel sends no TCN_SELCHANGE, so ShowPanel is called directly.
    TabCtrl_SetCurSel(Tabs(), 0);
    ShowPanel();

    LoadProfileArgument(g_start.profileArgument);
    if (g_start.quiet) {
        // On success, the posted WM_CLOSE goes through HandleMessage, which sets endCode 2. On
        // failure, quiet is cleared, so a later IDOK passes false to CreateSea.
        if (CreateSea(true))
            PostMessageA(window, WM_CLOSE, 0, 0);
        else
            g_start.quiet = false;
    }
}

void CMainWindow::OnCommand(int id) {
    switch (id) {
    case IDOK:
        // endCode becomes 1 only when the Create succeeded and noBrowse is set. Otherwise the
        // window stays open.
        if (CreateSea(g_start.quiet) && g_start.noBrowse)
            g_panels.endCode = 1;
        break;
    case IDCANCEL:
    case IDM_EXIT:
        g_panels.endCode = 2;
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
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lparam);
        if (header->idFrom == IDC_TABS && header->code == TCN_SELCHANGE)
            ShowPanel();
        return TRUE;
    }
    case WM_COMMAND:
        // Only the id is used, so any notification code from a control with one of these ids runs
        // the command.
        OnCommand(LOWORD(wparam));
        return TRUE;
    case WM_CLOSE:
        g_panels.endCode = 2;
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return ForwardMouse(message, wparam, lparam);
    case WM_SHOW_CONTROL: {
        HWND control = reinterpret_cast<HWND>(wparam);
        // The panel is shown first, so the control is visible before it takes the focus. EM_SETSEL
        // with 0 and -1 then selects all its text.
        ShowPanelOf(control);
        SetFocus(control);
        SendMessageA(control, EM_SETSEL, 0, -1);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void ShowPanel() {
    HWND tabs = Tabs();
    if (g_panels.shown) {
        // The old panel is moved just below the tab control before it is hidden, so it no longer
        // sits above it in the z-order.
        SetWindowPos(g_panels.shown, tabs, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(g_panels.shown, SW_HIDE);
    }
    int selected = TabCtrl_GetCurSel(tabs);
    // Guards against -1 (no tab selected) and against empty slots.
    if (selected >= 0 && selected < CPanelTable::slots && g_panels.panels[selected]) {
        HWND panel = g_panels.panels[selected];
        SetWindowPos(panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        g_panels.shown = panel;
    }
    // The focus returns to the tab control, so the arrow keys keep switching tabs.
    SetFocus(tabs);
}

void ShowPanelOf(HWND window) {
    // The walk climbs to the main window's direct child. A window outside the main window ends at
    // null and changes nothing.
    while (window && GetParent(window) != g_mainWindow)
        window = GetParent(window);
    for (int slot = 0; slot < CPanelTable::slots; ++slot)
        if (window && g_panels.panels[slot] == window) {
            TabCtrl_SetCurSel(Tabs(), slot);
            ShowPanel();
            return;
        }
}

CPanel* FindPanel(std::uint32_t tag) {
    // Empty slots are skipped, and the first panel with a matching tag is returned.
    for (HWND window : g_panels.panels)
        if (CPanel* panel = window ? PanelOf(window) : nullptr; panel && panel->GetTag() == tag)
            return panel;
    return nullptr;
}
