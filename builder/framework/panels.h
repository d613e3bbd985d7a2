// CPanels: the main window's panels in tab order, and the one way the main
// window, Create and the profiles reach them. Slot i is the tab control's
// item i; the main window creates the panels and adds them here.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "builder/framework/panel.h"

class CPanels {
public:
    static constexpr int slots = 8;

    // The tab control whose pages the panels are.
    void SetTabs(HWND tabs) { m_tabs = tabs; }
    // Puts a created panel into the next slot; the slot, or -1 when all are
    // taken.
    int Add(HWND panel);

    // Calls visit with each panel in tab order while it returns true; false
    // when a visit returned false.
    bool ForEach(const std::function<bool(CPanel&)>& visit) const;
    // The panel with this tag, or null.
    CPanel* Find(std::uint32_t tag) const;
    // The slot of the panel that is or contains window, or -1.
    int SlotOf(HWND window) const;

    // Selects the slot's tab and shows its panel; nothing for -1.
    void Show(int slot);
    // Hides the panel shown so far and shows the selected tab's panel.
    void ShowSelected();
    // Shows the panel `by` tabs after the selected one (before it when
    // negative), going round from the last tab to the first.
    void ShowNext(int by);

private:
    HWND m_tabs = nullptr;
    HWND m_windows[slots] = {};
    HWND m_shown = nullptr;
};

// The main window's panels (one main window per process).
extern CPanels g_panels;
