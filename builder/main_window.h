// The main window (dialog 129): the tab control with its panels, Create and
// Cancel, the File and Help menus. One per process.
#pragma once

#include <cstdint>

#include "builder/panel.h"

// Slots 0 to 7 hold the panels in tab order; shown is the visible one;
// endCode is 0 while running, 1 after a Create that closes the builder, 2
// after Cancel, Exit or the close box.
struct CPanelTable {
    static constexpr int slots = 8;
    HWND panels[slots] = {};
    HWND shown = nullptr;
    int endCode = 0;
};

extern CPanelTable g_panels;
extern HWND g_mainWindow;  // owns every message box and common dialog

// Posted to the main window with a control as the first parameter: shows the
// control's panel, focuses the control and selects its text.
constexpr UINT WM_SHOW_CONTROL = 0x8000;

class CMainWindow : public CWindowObject {
public:
    CMainWindow() : CWindowObject(true) {}
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

    // The modeless main window; null when it cannot be made.
    static HWND Create(HINSTANCE instance);

private:
    void OnInit();
    void AddPanels();
    void OnCommand(int id);
};

// Shows the panel of the selected tab.
void ShowPanel();
// Selects and shows the panel that contains window.
void ShowPanelOf(HWND window);
// The panel in the table with this tag, or null.
CPanel* FindPanel(std::uint32_t tag);
