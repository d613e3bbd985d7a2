// Controls, menus and the common file dialog, driven from another process
// with messages that carry no pointers (or only texts, which Windows copies).
#include <windows.h>
#include <commctrl.h>

#include "tests/support/guidriver/guidriver.h"

namespace guidriver {

namespace {

// Bounds each message to another process. With SMTO_ABORTIFHUNG the send also gives up early on a
// window the system judges hung.
constexpr UINT message_timeout_ms = 5000;

// Returns only the message's own result; whether the send itself succeeded is not passed on.
LRESULT send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wparam, lparam, SMTO_ABORTIFHUNG, message_timeout_ms, &result);
    return LRESULT(result);
}

}  // namespace

bool select_row(HWND dialog, int id, int row) {
    HWND box = control(dialog, id);
    // CB_SETCURSEL answers with the new index, or CB_ERR when the row is out of range. Comparing
    // with row therefore rejects, for example, row 7 in a box of five items.
    if (!box || !IsWindowEnabled(box) || send(box, CB_SETCURSEL, WPARAM(row), 0) != row)
        return false;
    // Setting the selection by message sends no notification, so the dialog is told itself, in the
    // order a user's pick produces: the change first, then the end of the selection.
    send(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
    send(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(box));
    return true;
}

int selected_row(HWND dialog, int id) { return int(send(control(dialog, id), CB_GETCURSEL, 0, 0)); }

bool set_check(HWND dialog, int id, bool on, int timeout_ms) {
    HWND box = control(dialog, id);
    if (!box || !IsWindowEnabled(box))
        return false;
    // Clicked only when the state differs, since BM_CLICK toggles the box. The click is posted, so
    // a click that opens a modal box does not block; the wait then watches for the new state.
    if (checked(dialog, id) != on)
        PostMessageA(box, BM_CLICK, 0, 0);
    return wait_until([&] { return checked(dialog, id) == on; }, timeout_ms);
}

int selected_tab(HWND tabs) { return int(send(tabs, TCM_GETCURSEL, 0, 0)); }

bool select_tab(HWND tabs, int index, int timeout_ms) {
    const int count = int(send(tabs, TCM_GETITEMCOUNT, 0, 0));
    if (index < 0 || index >= count)
        return false;
    // Presses one arrow key per poll, as a user would, so the control sends its own change
    // notifications. For example, going from tab 0 to tab 2 presses right until the selection
    // reads 2.
    return wait_until(
        [&] {
            const int current = selected_tab(tabs);
            if (current == index)
                return true;
            const WPARAM key = current < index ? VK_RIGHT : VK_LEFT;
            send(tabs, WM_KEYDOWN, key, 0);
            send(tabs, WM_KEYUP, key, 0);
            return selected_tab(tabs) == index;
        },
        timeout_ms);
}

std::optional<bool> menu_item_enabled(HWND window, int command) {
    HMENU menu = GetMenu(window);
    if (!menu)
        return std::nullopt;
    UINT state = GetMenuState(menu, UINT(command), MF_BYCOMMAND);
    // GetMenuState gives -1 for a command the menu lacks. That case and a window without a menu
    // both return no value rather than false.
    if (state == UINT(-1))
        return std::nullopt;
    return !(state & (MF_GRAYED | MF_DISABLED));
}

bool choose_menu_item(HWND window, int command) {
    // Notification code 0 is the form a menu choice takes. The result tells only whether the post
    // succeeded, not whether the command ran.
    return PostMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

bool choose_file(HWND dialog, const std::string& path) {
    // The file name field is an edit (edt1) or, in newer layouts, a combo
    // box (cmb13); the dialog reads whichever it has when OK is pressed.
    constexpr int file_name_edit = 0x480, file_name_combo = 0x47c;
    // The combo box is used only when it is visible, otherwise the edit; when neither exists, the
    // call fails.
    HWND field = control(dialog, file_name_combo);
    if (!field || !IsWindowVisible(field))
        field = control(dialog, file_name_edit);
    if (!field)
        return false;
    set_text(field, path);
    return click(dialog, IDOK);
}

}  // namespace guidriver
