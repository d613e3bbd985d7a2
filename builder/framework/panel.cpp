// The behaviour all panels share, and the table of panel classes.
#include "builder/framework/panel.h"

#include <map>
#include <utility>

#include "builder/framework/drop_target.h"
#include "builder/framework/owner.h"

std::string CPanel::ItemText(int id) const {
    char text[256] = "";
    GetDlgItemTextA(Window(), id, text, sizeof text);
    return text;
}

std::string CPanel::WholeItemText(int id) const {
    HWND field = Item(id);
    // One extra character leaves room for the terminator GetWindowTextA writes. The resize keeps
    // only what was copied, which can be less than the reported length.
    std::string text(std::size_t(GetWindowTextLengthA(field)) + 1, '\0');
    text.resize(std::size_t(GetWindowTextA(field, text.data(), int(text.size()))));
    return text;
}

bool CPanel::Refuse(const char* text) {
    MessageBoxA(g_mainWindow, text, "SEA Creation failed...", MB_OK);
    return false;
}

CDropTarget& CPanel::DropTarget() {
    // The target is made once per panel window. Its single starting reference belongs to the panel
    // and is dropped by Revoke.
    if (!m_dropTarget)
        m_dropTarget = new CDropTarget(Window());
    return *m_dropTarget;
}

LRESULT CPanel::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DESTROY:
        // exchange clears the member before Revoke runs, because Revoke may delete the object.
        if (m_dropTarget)
            std::exchange(m_dropTarget, nullptr)->Revoke();
        return FALSE;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
        if (CWindowObject* control = FromWindow(item->hwndItem))
            control->DrawItem(item);
        return TRUE;
    }
    case WM_INITDIALOG:
        OnInit();
        return TRUE;
    case WM_NOTIFY:
        return TRUE;
    case WM_COMMAND: {
        const UINT code = HIWORD(wparam);
        // Only clicks, text changes and combo-box selections run a control's callback. FALSE still
        // lets the dialog's default handling run.
        if (code == BN_CLICKED || code == EN_CHANGE || code == CBN_SELENDOK) {
            CWindowObject* control = FromWindow(reinterpret_cast<HWND>(lparam));
            if (control && control->m_onCommand)
                control->m_onCommand(*control);
        }
        return FALSE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return ForwardMouse(message, wparam, lparam);
    default:
        return FALSE;
    }
}

namespace {
// A function-local table: registrations run during static initialisation,
// in no particular order between files.
std::map<int, CPanelFactory>& Factories() {
    static std::map<int, CPanelFactory> table;
    return table;
}
}  // namespace

// A second registration for the same dialog id replaces the first.
CPanelRegistration::CPanelRegistration(int dialog, CPanelFactory factory) { Factories()[dialog] = factory; }

const std::map<int, CPanelFactory>& RegisteredPanels() { return Factories(); }

void EnableFollowing(HWND checkBox) {
    const bool on = SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // Walks every later sibling in window order to the last one, not just a group. For a check box
    // followed by a static text and a field, only the field is enabled or disabled. Class names
    // are compared case-insensitively.
    for (HWND sibling = GetWindow(checkBox, GW_HWNDNEXT); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        char name[16] = "";
        GetClassNameA(sibling, name, sizeof name);
        if (lstrcmpiA(name, "Static") != 0)
            EnableWindow(sibling, on);
    }
}
