// The main window (dialog 129): the tab control with its panels, Create and
// Cancel, the File and Help menus. One per process.
#pragma once

#include "ui/window_object.h"

class CMainWindow : public CWindowObject {
public:
    CMainWindow() : CWindowObject(true) {}
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

    // The modeless main window; null when it cannot be made.
    static HWND Create(HINSTANCE instance);
    // 0 while the builder runs, 1 after a Create that closes it, 2 after
    // Cancel, Exit or the close box.
    static int EndCode();

private:
    void OnInit();
    void AddPanels();
    void OnCommand(int id);
};
