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
    // Ctrl+Tab and Ctrl+Shift+Tab for any window of the main window: shows
    // the next or the previous panel, as any tabbed dialog does, and tells
    // the message loop the key is used. Checked before the dialog handling,
    // which would take them for Tab (a multi-line text, too).
    static bool SwitchPanelByKey(const MSG& message);

private:
    void OnInit();
    void AddPanels();
    void OnCommand(int id);
};
