/*
 * Turns an owner-drawn list box into an in-place editor of m_entries, with child controls built on
 * it by Create: a scroll bar, one type combo box per visible row, and the name and address edits.
 * m_first is the entry shown in the top row and m_row the selected visible row, so Selected() is
 * m_first + m_row, and the list box's three items stand for visible rows, not entries. What is
 * typed lives only in the fields until Commit stores it, so every move (keys, scrolling, clicks,
 * focus leaving the fields) commits first and then calls SelectRow, which reloads the fields from
 * the new entry and has Layout place them. DrawItem paints every row the fields do not cover from
 * m_entries. CField handles Enter, Tab and completion inside the fields, and CBackTab sends
 * Shift+Tab back along the path Tab takes.
 */
#include "builder/panels/recipient_grid.h"

#include <windowsx.h>

#include <algorithm>

namespace {

// The index of each text is the type value stored in CRecipient, through CB_SETCURSEL and
// CB_GETCURSEL.
const char* const kTypeRows[] = {"To", "Cc", "Bcc"};
constexpr int kTypeWidth = 46;
constexpr int kNameLeft = 47;
// With a client width of 400, the name field is 400 + 4 - 237 = 167 pixels wide, starting at x 47.
constexpr int kNameNarrower = 237;  // the name field is the list box's width less this
constexpr int kAddressWidth = 189;
constexpr int kNameTextLeft = 52;
constexpr int kAddressTextFromRight = 188;

// The client rectangle's left is 0, so its right is the width.
int ClientWidth(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    return client.right;
}

}  // namespace

void CRecipientGrid::Create(HWND listBox, HFONT font, bool editable) {
    m_editable = editable;
    Attach(listBox, true);
    HWND parent = GetParent(listBox);
    HINSTANCE instance = GetModuleHandleA(nullptr);

    // Two pixels up and left, and room for exactly three rows.
    RECT place;
    // Screen coordinates are mapped into the parent's, which SetWindowPos expects; three rows give
    // a height of 3 * 22 + 4 = 70.
    GetWindowRect(listBox, &place);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    const int width = ClientWidth(listBox) + 4;
    SetWindowPos(listBox, nullptr, place.left - 2, place.top - 2, width, visible_rows * row_height + 4,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Each item is one row high, so item n lies at y n * 22, level with type list n.
    SendMessageA(listBox, LB_SETITEMHEIGHT, 0, row_height);
    const int client = ClientWidth(listBox);

    // Created without WS_VISIBLE; only UpdateScrollBar shows it, once there are more entries than
    // rows.
    m_scrollBar = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | SBS_VERT, client - GetSystemMetrics(SM_CXVSCROLL),
                                  0, GetSystemMetrics(SM_CXVSCROLL), visible_rows * row_height, listBox, nullptr,
                                  instance, nullptr);
    for (int row = 0; row < visible_rows; ++row) {
        // Exactly one empty item per visible row; DrawItem finds the entry for item n at m_first +
        // n.
        SendMessageA(listBox, LB_ADDSTRING, 0, 0);
        // The drop-down is five rows high; the list stays hidden until Layout shows it.
        m_types[row] = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                                       row * row_height, kTypeWidth, row_height * 5, listBox, nullptr, instance,
                                       nullptr);
        SendMessageA(m_types[row], WM_SETFONT, WPARAM(font), FALSE);
        for (const char* type : kTypeRows)
            SendMessageA(m_types[row], CB_ADDSTRING, 0, LPARAM(type));
        SendMessageA(m_types[row], CB_SETCURSEL, 0, 0);
        m_typeKeys[row].Attach(m_types[row], true);
        // Shift+Tab from a type list goes back to the list box.
        m_typeKeys[row].m_back = [this] { return Window(); };
    }
    // The edits start hidden from view at 0,0 and 10 pixels wide; Layout puts them over the
    // selected row.
    for (CField* field : {&m_name, &m_address}) {
        HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL | WS_TABSTOP, 0, 0, 10,
                                    row_height, listBox, nullptr, instance, nullptr);
        SendMessageA(edit, WM_SETFONT, WPARAM(font), FALSE);
        // An address is cut where the stub stops keeping it; a name may be as
        // long as the settings block's texts.
        const std::size_t limit = field == &m_address ? kAddressLimit : kNameLimit;
        SendMessageA(edit, EM_LIMITTEXT, WPARAM(limit), 0);
        ShowWindow(edit, m_editable ? SW_SHOW : SW_HIDE);
        field->Attach(edit, true);
    }
    m_complete = std::make_unique<CAutoCompleteList>(NameField(), AddressField());
    m_entries.clear();
    // Starts scrolled to the top with row 0 selected, which is the new row while there are no
    // entries.
    Reload();
}

// The right edge of the rows: narrower by the scroll bar's width while the bar is shown.
int CRecipientGrid::RowRight() const {
    const int client = ClientWidth(Window());
    return IsWindowVisible(m_scrollBar) ? client - GetSystemMetrics(SM_CXVSCROLL) : client;
}

void CRecipientGrid::UpdateScrollBar() {
    const int count = int(m_entries.size());
    // With 5 entries the bar runs 0 to 2, so the top row can show entries 0, 1 or 2.
    if (count > visible_rows) {
        SetScrollRange(m_scrollBar, SB_CTL, 0, count - visible_rows, FALSE);
        SetScrollPos(m_scrollBar, SB_CTL, m_first, TRUE);
        ShowWindow(m_scrollBar, SW_SHOW);
    } else {
        ShowWindow(m_scrollBar, SW_HIDE);
    }
}

void CRecipientGrid::Layout() {
    for (int row = 0; row < visible_rows; ++row) {
        // A visible row holds an entry only while m_first + row is below the entry count.
        const std::size_t index = std::size_t(m_first + row);
        const bool holds = index < m_entries.size();
        // The new row's type can be chosen before it is stored, too.
        const bool shown = holds || row == 0 || (m_editable && row == m_row);
        ShowWindow(m_types[row], shown ? SW_SHOW : SW_HIDE);
        // A row without an entry shows To, the type a new entry starts with.
        SendMessageA(m_types[row], CB_SETCURSEL, holds ? m_entries[index].type : 0, 0);
        LONG style = GetWindowLongA(m_types[row], GWL_STYLE);
        // Only the selected row's type list is a Tab stop, the one EnterSelectedRow leads into.
        style = row == m_row ? style | WS_TABSTOP : style & ~WS_TABSTOP;
        SetWindowLongA(m_types[row], GWL_STYLE, style);
    }
    const int right = RowRight();
    const int y = m_row * row_height;
    // Last in the window order, name before address: Tab goes type list, name, address.
    SetWindowPos(NameField(), HWND_BOTTOM, kNameLeft, y, ClientWidth(Window()) + 4 - kNameNarrower, row_height,
                 SWP_NOACTIVATE);
    SetWindowPos(AddressField(), HWND_BOTTOM, right - kAddressWidth, y, kAddressWidth, row_height, SWP_NOACTIVATE);
    // Every row is repainted, since a scroll changes which entry each row draws.
    InvalidateRect(Window(), nullptr, TRUE);
}

void CRecipientGrid::SelectRow(int row, int x) {
    // Never below the new row just past the last entry: what is typed in a
    // row further down would belong to no entry and be lost.
    const int newRow = int(m_entries.size()) - m_first;
    // With 2 entries and m_first 0 the row is clamped to 0..2; with 5 entries and m_first 2 it is
    // clamped to 0..2 as well, row 2 being the new row.
    m_row = std::clamp(row, 0, std::clamp(newRow, 0, visible_rows - 1));
    const std::size_t index = std::size_t(Selected());
    const bool holds = index < m_entries.size();
    // The new row shows empty fields.
    SetWindowTextA(NameField(), holds ? m_entries[index].name.c_str() : "");
    SetWindowTextA(AddressField(), holds ? m_entries[index].address.c_str() : "");
    // The list box's own selection drives DrawItem's highlight and focus rectangle.
    SendMessageA(Window(), LB_SETCURSEL, WPARAM(m_row), 0);
    Layout();
    for (HWND field : {NameField(), AddressField()}) {
        RECT place;
        GetWindowRect(field, &place);
        MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&place), 2);
        // The default x of -1 lies left of both fields, so no field takes the focus.
        if (x >= place.left && x < place.right) {
            SetFocus(field);
            SendMessageA(field, EM_SETSEL, 0, -1);
        }
    }
}

void CRecipientGrid::Commit() {
    const std::string name = FieldText(NameField());
    const std::string address = FieldText(AddressField());
    const std::size_t index = std::size_t(Selected());
    // An empty new row stays no entry; the entry is appended only when something was typed.
    if (index == m_entries.size() && (!name.empty() || !address.empty())) {
        m_entries.emplace_back();
        UpdateScrollBar();
    }
    if (index < m_entries.size()) {
        CRecipient& entry = m_entries[index];
        const LRESULT type = SendMessageA(m_types[m_row], CB_GETCURSEL, 0, 0);
        // With no selection CB_GETCURSEL gives a negative value; that becomes To.
        entry.type = std::uint16_t(type < 0 ? 0 : type);
        entry.name = name;
        entry.address = address;
    }
    InvalidateRect(Window(), nullptr, TRUE);
}

void CRecipientGrid::ScrollTo(int first) {
    // One row further than the scroll bar goes: the new row below the last entry.
    const int last = std::max(0, int(m_entries.size()) + 1 - visible_rows);
    m_first = std::clamp(first, 0, last);
    UpdateScrollBar();
    // Re-clamps the selected row to the new top and reloads the fields.
    SelectRow(m_row);
}

void CRecipientGrid::Step(int by) {
    HWND focused = GetFocus();
    // Committing first lets a filled new row become an entry, so the target may be the next new
    // row.
    Commit();
    const int target = Selected() + by;
    // The target may be the new row at index count, never further.
    if (target < 0 || target > int(m_entries.size()))
        return;
    // Scrolls only as far as brings the target into view: m_first 0, selected 2, by 1 gives target
    // 3 and top 1, so the target is row 2.
    int first = m_first;
    if (target < first)
        first = target;
    else if (target >= first + visible_rows)
        first = target - visible_rows + 1;
    ScrollTo(first);
    SelectRow(target - m_first);
    // The field that had the focus keeps it, its text selected, as Enter moves from row to row.
    if (focused == NameField() || focused == AddressField()) {
        SetFocus(focused);
        SendMessageA(focused, EM_SETSEL, 0, -1);
    }
}

bool CRecipientGrid::OnListKey(UINT key) {
    // Left and Right move like Up and Down.
    const bool up = key == VK_UP || key == VK_LEFT, down = key == VK_DOWN || key == VK_RIGHT;
    if (!up && !down && key != VK_PRIOR && key != VK_NEXT && key != VK_HOME && key != VK_END)
        return false;
    Commit();  // first: a filled new row becomes an entry the move can leave
    const int current = Selected();
    const int count = int(m_entries.size());
    // End goes to the last entry, not to the new row; with no entries it gives -1, which the clamp
    // below makes 0.
    int target = key == VK_HOME ? 0 : key == VK_END ? count - 1 : current;
    if (up || down)
        target += up ? -1 : 1;
    else if (key == VK_PRIOR || key == VK_NEXT)
        target += key == VK_PRIOR ? -visible_rows : visible_rows;
    // As far as Enter goes: the new row just past the last entry.
    Step(std::clamp(target, 0, count) - current);
    return true;
}

void CRecipientGrid::EnterSelectedRow() {
    // From the type list Tab goes on to name and address, in the window order Layout sets.
    SetFocus(m_types[m_row]);
}

void CRecipientGrid::AddRow() {
    Commit();
    // An empty last entry is reused rather than joined by another; with no entries the new row
    // serves.
    if (!m_entries.empty() && (!m_entries.back().name.empty() || !m_entries.back().address.empty()))
        m_entries.emplace_back();
    // With 4 filled entries, 5 follow: last 4, top 2, row 2.
    const int last = std::max(0, int(m_entries.size()) - 1);
    ScrollTo(std::max(0, last - visible_rows + 1));
    SelectRow(last - m_first);
    SetFocus(NameField());
}

void CRecipientGrid::RemoveRow() {
    const std::size_t index = std::size_t(Selected());
    // On the new row nothing is removed.
    if (index < m_entries.size()) {
        // The only entry is emptied instead of erased, so the list keeps one entry.
        if (m_entries.size() == 1) {
            m_entries[0].name.clear();
            m_entries[0].address.clear();
        } else {
            m_entries.erase(m_entries.begin() + std::ptrdiff_t(index));
        }
    }
    // Scroll position and selection back within the list.
    const int count = int(m_entries.size());
    // The top is clamped to count - 3, so the new row leaves view if it was scrolled in past the
    // last entry.
    m_first = std::clamp(m_first, 0, std::max(0, count - visible_rows));
    // With 4 entries, top 1 and row 2, removing entry 3 gives top 0 and row 2, the new last entry.
    const int row = std::min(Selected(), std::max(0, count - 1)) - m_first;
    UpdateScrollBar();
    SelectRow(row);
}

int CRecipientGrid::CountWithAddress() const {
    // An entry counts whatever its name, if its address is not empty.
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const CRecipient& entry) { return !entry.address.empty(); }));
}

// Call after replacing the vector through Entries(): nothing else resets the top and selection.
void CRecipientGrid::Reload() {
    m_first = 0;
    m_row = 0;
    UpdateScrollBar();
    SelectRow(0);
}

void CRecipientGrid::OnScroll(int code) {
    // Commits first, since ScrollTo reloads the fields from another entry.
    Commit();
    int first = m_first;
    switch (code) {
    case SB_LINEUP: --first; break;
    case SB_LINEDOWN: ++first; break;
    case SB_PAGEUP: first -= visible_rows; break;
    case SB_PAGEDOWN: first += visible_rows; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        // During a drag the position is not yet set, so the track position is read.
        GetScrollInfo(m_scrollBar, SB_CTL, &info);
        first = info.nTrackPos;
        break;
    }
    case SB_TOP: first = 0; break;
    case SB_BOTTOM: first = int(m_entries.size()) - visible_rows; break;
    // Other codes, such as the end of a scroll, change nothing.
    default: return;
    }
    // The scroll bar stops at count - 3; only the keys, through ScrollTo, show one row more.
    ScrollTo(std::clamp(first, 0, std::max(0, int(m_entries.size()) - visible_rows)));
}

LRESULT CRecipientGrid::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_COMMAND:
        // The type lists are the list box's children, so their notifications come here; a row with
        // an entry takes its new type at once, while the new row's type waits for Commit.
        if (HIWORD(wparam) == CBN_SELCHANGE) {
            for (int row = 0; row < visible_rows; ++row) {
                const std::size_t index = std::size_t(m_first + row);
                if (reinterpret_cast<HWND>(lparam) == m_types[row] && index < m_entries.size())
                    m_entries[index].type = std::uint16_t(SendMessageA(m_types[row], CB_GETCURSEL, 0, 0));
            }
        }
        return 0;
    case WM_GETDLGCODE: {
        // The dialog keeps Tab unless it is the forward Tab into the row.
        LRESULT code = CallPrevious(message, wparam, lparam);
        const MSG* key = reinterpret_cast<const MSG*>(lparam);
        // Shift+Tab is left to the dialog, which CBackTab makes retrace the forward path.
        if (m_editable && key && key->message == WM_KEYDOWN && key->wParam == VK_TAB && GetKeyState(VK_SHIFT) >= 0)
            code |= DLGC_WANTTAB;
        return code;
    }
    case WM_KEYDOWN:
        if (wparam == VK_TAB && m_editable) {
            EnterSelectedRow();
            return 0;
        }
        // Navigation keys are consumed; any other key goes on to the list box.
        if (OnListKey(UINT(wparam)))
            return 0;
        break;
    case WM_VSCROLL:
        // Only the grid's own scroll bar is followed.
        if (reinterpret_cast<HWND>(lparam) == m_scrollBar)
            OnScroll(LOWORD(wparam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (m_editable) {
            Commit();
            // A click at y 50 selects row 50 / 22 = 2, and its x decides which field takes the
            // focus.
            SelectRow(GET_Y_LPARAM(lparam) / row_height, GET_X_LPARAM(lparam));
        }
        return 0;
    case WM_ENABLE:
        // The grid's own controls look and act like the list box they sit on.
        for (HWND child = GetWindow(Window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            EnableWindow(child, BOOL(wparam));
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        return 0;  // the list box's own selection follows SelectRow only
    }
    return CallPrevious(message, wparam, lparam);
}

void CRecipientGrid::DrawItem(DRAWITEMSTRUCT* item) {
    // An item of -1 comes with an empty list box; there is no row to draw.
    if (item->itemID == UINT(-1))
        return;
    const int row = int(item->itemID);
    RECT area = item->rcItem;
    area.right = RowRight();
    const bool enabled = IsWindowEnabled(Window()) != FALSE;
    const bool selected = item->itemState & ODS_SELECTED;
    if (m_editable && row == m_row && enabled) {
        // Only while enabled; a disabled grid draws the selected row's texts like any other.
        FillRect(item->hDC, &area, GetSysColorBrush(COLOR_WINDOW));  // the fields cover it
        return;
    }
    const int background = !enabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    FillRect(item->hDC, &area, GetSysColorBrush(background));
    const std::size_t index = std::size_t(m_first + row);
    if (index < m_entries.size()) {
        SetBkMode(item->hDC, TRANSPARENT);
        SetTextColor(item->hDC, GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                            : selected ? COLOR_HIGHLIGHTTEXT
                                                       : COLOR_WINDOWTEXT));
        // The texts are drawn in the fields' font, so a row looks the same with or without the
        // fields over it.
        HGDIOBJ old = SelectObject(item->hDC, HGDIOBJ(SendMessageA(NameField(), WM_GETFONT, 0, 0)));
        RECT text = area;
        text.left = area.left + kNameTextLeft;
        // With a right edge of 400, the name runs from 52 to 208 and the address from 212 to 400.
        text.right = area.right - kAddressTextFromRight - 4;
        DrawTextA(item->hDC, m_entries[index].name.c_str(), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        text.left = area.right - kAddressTextFromRight;
        text.right = area.right;
        DrawTextA(item->hDC, m_entries[index].address.c_str(), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(item->hDC, old);
    }
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(item->hDC, &area);
}

LRESULT CRecipientGrid::CField::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    CAutoCompleteList& complete = *m_grid.m_complete;
    switch (message) {
    case WM_GETDLGCODE: {
        LRESULT code = CallPrevious(message, wparam, lparam);
        const MSG* key = reinterpret_cast<const MSG*>(lparam);
        // Enter is always kept by the field; Tab only while the completion list is shown.
        if (key && key->message == WM_KEYDOWN &&
            (key->wParam == VK_RETURN || (key->wParam == VK_TAB && complete.IsShown())))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        if (wparam == VK_RETURN) {
            complete.Hide();
            // Shift+Enter steps up a row, Enter down.
            m_grid.Step(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
            return 0;
        }
        if (wparam == VK_TAB && complete.IsShown()) {
            SetFocus(complete.List());
            return 0;
        }
        break;
    case WM_CHAR: {
        // Drops the character Enter leaves, and a Tab's character once the focus has moved away.
        if (wparam == '\r' || (wparam == '\t' && GetFocus() != Window()))
            return 0;
        LRESULT result = CallPrevious(message, wparam, lparam);
        // The edit has already applied the character or Backspace, so completion sees the new
        // text.
        if (wparam >= ' ' || wparam == '\b')
            complete.Update(Window());
        return result;
    }
    case WM_KILLFOCUS: {
        HWND next = reinterpret_cast<HWND>(wparam);
        // Moving between name, address and the completion list keeps the row uncommitted; anywhere
        // else commits it.
        if (next != m_grid.NameField() && next != m_grid.AddressField() && next != complete.List()) {
            m_grid.Commit();
            complete.Hide();
        }
        break;
    }
    }
    return CallPrevious(message, wparam, lparam);
}

HWND CBackTab::Back() const {
    // Ctrl+Shift+Tab is left to the dialog.
    const bool shiftTab = GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0;
    HWND back = shiftTab && m_back ? m_back() : nullptr;
    // A hidden or disabled target gives null, so the dialog's own order applies.
    return back && IsWindowVisible(back) && IsWindowEnabled(back) ? back : nullptr;
}

LRESULT CBackTab::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETDLGCODE: {
        LRESULT code = CallPrevious(message, wparam, lparam);
        const MSG* key = reinterpret_cast<const MSG*>(lparam);
        // The Tab is claimed only when Back names a window, else the dialog moves the focus.
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_TAB && Back())
            code |= DLGC_WANTTAB;
        return code;
    }
    case WM_KEYDOWN:
        if (wparam == VK_TAB) {
            if (HWND back = Back()) {
                SetFocus(back);
                // As the dialog does for a field it moves to.
                if (SendMessageA(back, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                    SendMessageA(back, EM_SETSEL, 0, -1);
                return 0;
            }
        }
        break;
    case WM_CHAR:
        if (wparam == '\t' && GetFocus() != Window())
            return 0;  // the Tab that moved the focus away
        break;
    }
    return CallPrevious(message, wparam, lparam);
}
