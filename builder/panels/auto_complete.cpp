/*
 * Implements the pop-up as a WS_POPUP tool window of its own class, created with the name field's
 * parent as parent. It holds an owner-drawn list box whose item data are indexes into the shared
 * address book. Update filters the book with Find and refills the list. The subclassed list,
 * CListObject, turns Tab, Escape, Return, Delete and clicks into BackToField, Take and
 * RemoveSelected on the owner. m_matches mirrors the list rows one for one, so every change to the
 * rows is made to it as well.
 */
#include "builder/panels/auto_complete.h"

#include <algorithm>

#include "foundation/any/ascii.h"

namespace {

constexpr const char* kPopupClass = "TolvexAutoComplete";

// Every word of the name (words are separated by blanks) that begins with
// the text.
bool AWordBeginsWith(const std::string& name, const std::string& text) {
    // The bound is <= so the word after the last blank is checked too. Example: "Ann  Lee" with
    // "le" checks "Ann", skips the empty word between the two blanks (end equals start) and
    // matches "Lee".
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find(' ', start);
        if (end == std::string::npos)
            end = name.size();
        if (end > start && StartsWithAsciiNoCase(std::string_view(name).substr(start, end - start), text))
            return true;
        start = end + 1;
    }
    return false;
}

RECT ScreenRect(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

}  // namespace

std::string FieldText(HWND field) {
    // Whole: a profile's recipient may be longer than the field takes by
    // typing, and Create must see that rather than a cut copy.
    std::string text(std::size_t(GetWindowTextLengthA(field)) + 1, '\0');
    text.resize(std::size_t(GetWindowTextA(field, text.data(), int(text.size()))));
    return text;
}

std::vector<std::size_t> CAutoCompleteList::Find(const CAddressBook& book, bool byName, const std::string& text) {
    const auto& entries = book.Entries();
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (byName ? AWordBeginsWith(entries[i].name, text) : StartsWithAsciiNoCase(entries[i].address, text))
            found.push_back(i);
    // Entries comparing equal in the user's locale keep their book order, because the sort is
    // stable.
    std::stable_sort(found.begin(), found.end(), [&](std::size_t a, std::size_t b) {
        const std::string& x = byName ? entries[a].name : entries[a].address;
        const std::string& y = byName ? entries[b].name : entries[b].address;
        return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, x.c_str(), -1, y.c_str(), -1) == CSTR_LESS_THAN;
    });
    return found;
}

CAutoCompleteList::CAutoCompleteList(HWND nameField, HWND addressField)
    : m_name(nameField), m_address(addressField), m_book(SharedAddressBook()) {
    // The function-local static registers the class once per process. Later lists reuse that
    // class, and the returned atom is not needed.
    static const ATOM registered = [] {
        WNDCLASSA type{};
        type.lpfnWndProc = DefWindowProcA;
        type.hInstance = GetModuleHandleA(nullptr);
        type.hCursor = LoadCursor(nullptr, IDC_ARROW);
        type.lpszClassName = kPopupClass;
        return RegisterClassA(&type);
    }();
    (void)registered;
    const RECT name = ScreenRect(m_name);
    const RECT address = ScreenRect(m_address);
    // The width runs from the name field's left edge to the address field's right edge, with room
    // for one row. The window stays hidden until Update shows it.
    HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW, kPopupClass, "", WS_POPUP, name.left, name.bottom,
                                 address.right - name.left, row_height + 6, GetParent(m_name), nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    Attach(popup, true);
    RECT client;
    GetClientRect(popup, &client);
    HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_NOTIFY |
                                    LBS_NOINTEGRALHEIGHT,
                                0, 0, client.right, client.bottom, popup, nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(list, WM_SETFONT, WPARAM(GetStockObject(ANSI_VAR_FONT)), FALSE);
    // Every row of the LBS_OWNERDRAWFIXED list takes this height, which the popup heights in
    // Update are computed from.
    SendMessageA(list, LB_SETITEMHEIGHT, 0, row_height);
    m_list.Attach(list, true);
}

CAutoCompleteList::~CAutoCompleteList() {
    if (IsWindow(Window()))
        DestroyWindow(Window());
}

void CAutoCompleteList::Update(HWND field) {
    const std::string text = FieldText(field);
    // A hidden list is not opened for an empty field. A shown list is refiltered even for empty
    // text.
    if (!IsShown() && text.empty())
        return;
    m_field = field;
    m_matches = Find(m_book, field == m_name, text);
    if (m_matches.empty()) {
        Hide();
        return;
    }
    SendMessageA(List(), WM_SETREDRAW, FALSE, 0);
    SendMessageA(List(), LB_RESETCONTENT, 0, 0);
    // The row whose entry has the largest lastUse gets selected. Because the test is strictly
    // greater, the first row in sorted order wins a tie.
    std::size_t latest = 0;
    for (std::size_t i = 0; i < m_matches.size(); ++i) {
        // Without LBS_HASSTRINGS, an owner-drawn list stores lParam as the item's data, so each
        // row carries its book index for DrawItem.
        SendMessageA(List(), LB_ADDSTRING, 0, LPARAM(m_matches[i]));
        if (m_book.Entries()[m_matches[i]].lastUse > m_book.Entries()[m_matches[latest]].lastUse)
            latest = i;
    }
    SendMessageA(List(), LB_SETCURSEL, latest, 0);
    SendMessageA(List(), WM_SETREDRAW, TRUE, 0);
    const RECT name = ScreenRect(m_name);
    const RECT address = ScreenRect(m_address);
    // Example: 3 matches give 3*18 + 6 = 60 pixels. 9 matches are capped at 5 rows, 96 pixels, and
    // the rest are reached with the scroll bar.
    const int height = int(std::min<std::size_t>(m_matches.size(), shown_rows)) * row_height + 6;
    SetWindowPos(Window(), HWND_TOP, name.left + 2, name.bottom + 2, address.right - name.left, height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetWindowPos(List(), nullptr, 0, 0, address.right - name.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(List(), nullptr, TRUE);
}

void CAutoCompleteList::Hide() {
    if (IsShown())
        ShowWindow(Window(), SW_HIDE);
}

void CAutoCompleteList::BackToField() {
    Hide();
    // Before the first Update, m_field is null, so the focus goes to the name field.
    SetFocus(m_field ? m_field : m_name);
}

void CAutoCompleteList::Take() {
    const LRESULT row = SendMessageA(List(), LB_GETCURSEL, 0, 0);
    if (row < 0 || std::size_t(row) >= m_matches.size())
        return;
    const std::size_t index = m_matches[std::size_t(row)];
    // Both fields are filled from this copy. Touch then notes the use in the shared book in
    // memory, but Take does not save it.
    const CAddressEntry entry = m_book.Entries()[index];
    SetWindowTextA(m_name, entry.name.c_str());
    SetWindowTextA(m_address, entry.address.c_str());
    m_book.Touch(index);
    BackToField();
}

void CAutoCompleteList::RemoveSelected() {
    const LRESULT row = SendMessageA(List(), LB_GETCURSEL, 0, 0);
    if (row < 0 || std::size_t(row) >= m_matches.size())
        return;
    const std::size_t index = m_matches[std::size_t(row)];
    // Example: matches [2,5,7] with row 1 selected removes book entry 5. After the erase and the
    // decrement, the list is [2,6].
    m_book.Remove(index);
    m_matches.erase(m_matches.begin() + row);
    for (std::size_t& match : m_matches)
        if (match > index)
            --match;  // the book's later entries moved up by one
    SendMessageA(List(), LB_DELETESTRING, WPARAM(row), 0);
    for (std::size_t i = 0; i < m_matches.size(); ++i)
        SendMessageA(List(), LB_SETITEMDATA, i, LPARAM(m_matches[i]));
    if (m_matches.empty()) {
        BackToField();
        return;
    }
    // The selection stays on the same row, or on the last row when the removed one was last.
    SendMessageA(List(), LB_SETCURSEL, std::min<std::size_t>(std::size_t(row), m_matches.size() - 1), 0);
}

LRESULT CAutoCompleteList::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DRAWITEM) {
        // The popup is the owner-drawn list's parent, so the list's WM_DRAWITEM arrives here.
        DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lparam));
        return TRUE;
    }
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;  // the creator's window stays the active one
    return CallPrevious(message, wparam, lparam);
}

void CAutoCompleteList::DrawItem(DRAWITEMSTRUCT* item) {
    // itemID is -1 when an empty list draws only its focus. An index past the book's end is not
    // drawn.
    if (item->itemID == UINT(-1) || item->itemData >= m_book.Entries().size())
        return;
    const CAddressEntry& entry = m_book.Entries()[item->itemData];
    const bool selected = item->itemState & ODS_SELECTED;
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const RECT name = ScreenRect(m_name);
    RECT text = item->rcItem;
    text.left += 2;
    // The name column is as wide as the name field, so the two columns line up under the two
    // fields.
    text.right = text.left + (name.right - name.left);
    DrawTextA(item->hDC, entry.name.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    text.left = text.right;
    text.right = item->rcItem.right;
    DrawTextA(item->hDC, entry.address.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(item->hDC, &item->rcItem);
}

LRESULT CAutoCompleteList::CListObject::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETDLGCODE:
        // DLGC_WANTALLKEYS keeps the dialog from consuming Tab, Return and Escape, so they reach
        // WM_KEYDOWN below.
        return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        switch (wparam) {
        case VK_TAB:
        case VK_ESCAPE: m_owner.BackToField(); return 0;
        case VK_RETURN: m_owner.Take(); return 0;
        case VK_DELETE: m_owner.RemoveSelected(); return 0;
        }
        break;
    case WM_CHAR:
        if (wparam == '\t' || wparam == '\r' || wparam == 27)
            return 0;  // handled as keys above; no beep
        break;
    case WM_LBUTTONDOWN: {
        // The list selects the clicked row first.
        LRESULT result = CallPrevious(message, wparam, lparam);
        m_owner.Take();
        return result;
    }
    case WM_KILLFOCUS: {
        HWND next = reinterpret_cast<HWND>(wparam);
        // Moving the focus to either of the two fields keeps the list open. Moving it anywhere
        // else hides the list.
        if (next != m_owner.m_name && next != m_owner.m_address)
            m_owner.Hide();
        break;
    }
    }
    return CallPrevious(message, wparam, lparam);
}
