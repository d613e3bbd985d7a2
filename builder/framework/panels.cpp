/*
 * Keeps up to eight panel windows in slots that match the tab control's items, finds a panel by
 * tag or by a window inside it, and switches which panel is visible. Add fills the first empty
 * slot. ForEach walks the slots in order and resolves each window to its CPanel, and Find builds
 * on that walk. Show and ShowNext select a tab, then ShowSelected hides the panel remembered in
 * m_shown and raises the newly selected one.
 */
#include "builder/framework/panels.h"

#include <commctrl.h>

#include <algorithm>

CPanels g_panels;

namespace {

// Turns a window handle back into its CPanel; null when the window's object is not a CPanel.
CPanel* PanelOf(HWND window) { return dynamic_cast<CPanel*>(CWindowObject::FromWindow(window)); }

}  // namespace

int CPanels::Add(HWND panel) {
    // The first empty slot wins, so panels added in tab order land in slots 0, 1, 2 and line up
    // with the tab items.
    for (int slot = 0; slot < slots; ++slot)
        if (!m_windows[slot]) {
            m_windows[slot] = panel;
            return slot;
        }
    return -1;
}

bool CPanels::ForEach(const std::function<bool(CPanel&)>& visit) const {
    // Empty slots and windows that are not panels are skipped, so a gap does not end the walk.
    for (HWND window : m_windows)
        if (CPanel* panel = window ? PanelOf(window) : nullptr; panel && !visit(*panel))
            return false;
    return true;
}

CPanel* CPanels::Find(std::uint32_t tag) const {
    CPanel* found = nullptr;
    ForEach([&](CPanel& panel) {
        if (panel.GetTag() == tag)
            found = &panel;
        // Returning false once a match is found stops ForEach, so the first panel with the tag in
        // slot order is the one returned.
        return !found;
    });
    return found;
}

int CPanels::SlotOf(HWND window) const {
    // Climbs the parent chain so that a control inside a panel resolves to the panel's slot; a
    // window in no panel runs out of parents and gives -1.
    for (; window; window = GetParent(window))
        for (int slot = 0; slot < slots; ++slot)
            if (m_windows[slot] == window)
                return slot;
    return -1;
}

void CPanels::Show(int slot) {
    if (slot < 0 || slot >= slots)
        return;
    TabCtrl_SetCurSel(m_tabs, slot);
    ShowSelected();
}

void CPanels::ShowNext(int by) {
    const int count = TabCtrl_GetItemCount(m_tabs);
    if (count <= 0)
        return;
    const int selected = std::max(0, TabCtrl_GetCurSel(m_tabs));
    // The second modulo keeps negative steps in range: with count 5, selected 0 and by -1, (-1 % 5
    // + 5) % 5 is 4, the last tab. No selection (-1) counts as tab 0.
    Show(((selected + by) % count + count) % count);
}

void CPanels::ShowSelected() {
    if (m_shown) {
        SetWindowPos(m_shown, m_tabs, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(m_shown, SW_HIDE);
    }
    const int selected = TabCtrl_GetCurSel(m_tabs);
    // A selected tab whose slot is empty hides the old panel and shows nothing, and m_shown keeps
    // the hidden window.
    if (selected >= 0 && selected < slots && m_windows[selected]) {
        SetWindowPos(m_windows[selected], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        m_shown = m_windows[selected];
    }
    SetFocus(m_tabs);
}
