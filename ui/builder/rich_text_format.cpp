// The builder's half of the editor: formatting through the face and size
// lists and the three style buttons, the content handed out as plain text
// or Rich Text Format, and the right-click edit menu.
//
// The lists are combo boxes of the panel; their choices reach the editor
// through the callbacks it sets on them. The style buttons are owner-drawn
// buttons the editor creates and owns; each shows a 16-colour bitmap of the
// builder's resources whose colour 7 is the background, replaced by the
// system's button face when drawn.
#include <richedit.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "ui/rich_text_editor.h"

namespace {

constexpr int background_colour = 7;  // the palette entry drawn as the button face
constexpr int bitmap_inset = 6;       // from the button's left edge
// One point is 20 twips, the unit of CHARFORMAT's yHeight.
constexpr int twips_per_point = 20;

// 0 up, 1 down, -1 mixed: the selection has both.
class CStyleButton : public CWindowObject {
public:
    // Holds the resource id of the bitmap drawn on the face.
    explicit CStyleButton(int bitmap) : m_bitmap(bitmap) {}
    void DrawItem(DRAWITEMSTRUCT* item) override;

    // UpdateFromSelection sets this from the selection's format and ApplyStyle toggles it;
    // DrawItem draws 1 as pushed and -1 as faded.
    int m_state = 0;

private:
    int m_bitmap;
};

// Draws the resource bitmap's colours through a copy of its header, so the
// background and the faded look are palette changes only.
void DrawPaletteBitmap(HDC dc, int id, int x, int y, bool faded, int height) {
    // Reads the bitmap straight from the module's resources, so its colour table can be changed in
    // a copy before drawing.
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    auto* header = loaded ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
    // Only palette bitmaps, with 8 or fewer bits per pixel, are drawn; a missing resource or a
    // true-colour bitmap draws nothing.
    if (!header || header->biBitCount > 8)
        return;
    // A biClrUsed of zero means a full table, e.g. 16 colours for a 4-bit bitmap.
    const DWORD colours = header->biClrUsed ? header->biClrUsed : 1u << header->biBitCount;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD palette[256];
    } info{};
    info.header = *header;
    // The colour table follows the header in the resource; only the copy is edited, never the
    // locked resource.
    std::copy_n(reinterpret_cast<const RGBQUAD*>(header + 1), colours, info.palette);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Only a table with more than seven entries has an index 7 to replace; RGBQUAD stores blue,
    // green, red in that order.
    if (colours > background_colour)
        info.palette[background_colour] = {GetBValue(face), GetGValue(face), GetRValue(face), 0};
    if (faded) {
        for (DWORD i = 0; i < colours; ++i) {
            RGBQUAD& c = info.palette[i];
            // Each channel moves halfway to white: a blue of 0 becomes 127, and 255 stays 255.
            c = {BYTE((c.rgbBlue + 255) / 2), BYTE((c.rgbGreen + 255) / 2), BYTE((c.rgbRed + 255) / 2), 0};
        }
    }
    // A negative height marks a top-down bitmap, so the row count is its magnitude.
    const int width = header->biWidth, rows = std::abs(header->biHeight);
    const void* bits = reinterpret_cast<const RGBQUAD*>(header + 1) + colours;
    // Centred vertically in height: a 16-row bitmap in a 22-pixel button starts 3 pixels below y.
    SetDIBitsToDevice(dc, x, y + (height - rows) / 2, DWORD(width), DWORD(rows), 0, 0, 0, UINT(rows), bits,
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
}

void CStyleButton::DrawItem(DRAWITEMSTRUCT* item) {
    RECT box = item->rcItem;
    HDC dc = item->hDC;
    // The button shows pressed while the mouse holds it or when the whole selection has the style,
    // and faded when it is disabled or the selection is mixed.
    const bool pushed = (item->itemState & ODS_SELECTED) || m_state == 1;
    const bool faded = (item->itemState & ODS_DISABLED) || m_state == -1;
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &box, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    SetTextColor(dc, GetSysColor(faded ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    // When pressed, the bitmap shifts one pixel right and down to match the sunken edge.
    const int shift = pushed ? 1 : 0;
    DrawPaletteBitmap(dc, m_bitmap, box.left + bitmap_inset + shift, box.top + shift, faded, box.bottom - box.top);
    if (item->itemState & ODS_FOCUS) {
        // The focus rectangle sits 3 pixels inside the edge.
        InflateRect(&box, -3, -3);
        DrawFocusRect(dc, &box);
    }
}

// EM_STREAMOUT's sink. Line breaks come out as one bare CR each: a CR LF
// pair loses its LF, and a lone LF (which some rich-edit versions write for
// a paragraph end) becomes a CR rather than vanishing with the break.
struct StreamSink {
    std::vector<std::uint8_t>& out;
    // The last byte seen, kept across chunks so a CR at the end of one chunk still pairs with an
    // LF that opens the next.
    std::uint8_t previous = 0;
};

DWORD CALLBACK WriteChunk(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
    auto* sink = reinterpret_cast<StreamSink*>(cookie);
    // An allocation failure becomes a nonzero return, which ends EM_STREAMOUT, instead of an
    // exception unwinding through the control.
    try {
        for (LONG i = 0; i < count; ++i) {
            const std::uint8_t byte = buffer[i];
            // For CR LF, the CR is stored and the LF skipped because previous is CR; a lone LF
            // after 'a' stores a CR.
            if (byte == '\n' && sink->previous != '\r')
                sink->out.push_back('\r');
            else if (byte != '\n')
                sink->out.push_back(byte);
            sink->previous = byte;
        }
    } catch (const std::bad_alloc&) {
        return 1;  // the output ends here; what was stored stays
    }
    *done = count;
    return 0;
}

std::string ComboText(HWND combo) {
    // At most 255 characters of the combo's text are read, and longer text is cut off.
    char text[256] = "";
    GetWindowTextA(combo, text, sizeof text);
    return text;
}

int SelectedPoints(HWND sizes) {
    // The item data holds the point size; with no selection the result is 0.
    const LRESULT row = SendMessageA(sizes, CB_GETCURSEL, 0, 0);
    return row == CB_ERR ? 0 : int(SendMessageA(sizes, CB_GETITEMDATA, WPARAM(row), 0));
}

// The formats Paste can use, and the other formats rich edit exchanges,
// registered by name.
const char* const kPasteFormats[] = {"Rich Text Format", "Embed Source", "Embedded Object", "FileName", "FileNameW"};
const char* const kOtherFormats[] = {"Native",           "OwnerLink",         "ObjectLink",
                                     "Link Source",      "Object Descriptor", "Link Source Descriptor",
                                     "RichEdit Text and Objects"};

// Paste is offered when the clipboard holds text, a picture or one of the named paste formats.
bool ClipboardHasUsableFormat() {
    for (UINT format : {UINT(CF_TEXT), UINT(CF_METAFILEPICT), UINT(CF_DIB), UINT(CF_BITMAP)})
        if (IsClipboardFormatAvailable(format))
            return true;
    // Registering a name that is already registered returns its existing id, so this only looks
    // the format up.
    for (const char* name : kPasteFormats)
        if (IsClipboardFormatAvailable(RegisterClipboardFormatA(name)))
            return true;
    return false;
}

}  // namespace

// Registering each name gives it an id for the session, and repeated calls return the same id.
void CRichTextEditor::RegisterClipboardFormats() {
    for (const char* name : kPasteFormats)
        RegisterClipboardFormatA(name);
    for (const char* name : kOtherFormats)
        RegisterClipboardFormatA(name);
}

// A plain field yields only plain text, taken from its window text; a rich field streams out RTF
// or text through WriteChunk.
std::vector<std::uint8_t> CRichTextEditor::GetText(int format) const {
    std::vector<std::uint8_t> out;
    if (!m_rich) {
        if (format != plain_text)
            return out;
        const int length = GetWindowTextLengthA(Window());
        // An empty field gives an empty vector, with no terminator.
        if (length <= 0)
            return out;
        out.resize(std::size_t(length) + 1);
        // The buffer is sized for the text plus NUL, then trimmed to the characters actually
        // copied plus one, so 5 characters give 6 bytes ending in the terminator.
        out.resize(std::size_t(GetWindowTextA(Window(), reinterpret_cast<char*>(out.data()), length + 1)) + 1);
        return out;
    }
    StreamSink sink{out};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&sink);
    stream.pfnCallback = WriteChunk;
    // The stream runs inside this call, so out is complete when it returns; unlike the plain
    // branch, nothing appends a terminating zero.
    SendMessageA(Window(), EM_STREAMOUT, format == rich_text ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    return out;
}

void CRichTextEditor::SetFaceList(CWindowObject& combo) {
    m_faceList = &combo;
    // From here each command of the combo applies its face to the selection, or to the plain
    // field's font.
    combo.m_onCommand = [this](CWindowObject&) { ApplyFace(); };
    m_formatting = FormattingMessage;
}

void CRichTextEditor::SetSizeList(CWindowObject& combo) {
    m_sizeList = &combo;
    combo.m_onCommand = [this](CWindowObject&) { ApplySize(); };
    m_formatting = FormattingMessage;
}

void CRichTextEditor::CreateStyleButtons(HWND parent) {
    if (!m_rich || !m_sizeList)
        return;
    HWND sizes = m_sizeList->Window();
    RECT list, client;
    GetWindowRect(sizes, &list);
    // The list's screen coordinates become the parent's client coordinates, where the buttons are
    // placed.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&list), 2);
    GetClientRect(sizes, &client);
    // Each button is a square whose side is the list's client height plus 4, starting 58 pixels
    // right of the list: a 20-pixel list gives 24-pixel buttons.
    RECT box{list.left + 60, list.top, list.left + 60 + client.bottom, list.top + client.bottom};
    InflateRect(&box, 2, 2);
    HWND previous = sizes;
    const int bitmaps[] = {IDB_STYLE_BOLD, IDB_STYLE_ITALIC, IDB_STYLE_UNDERLINE};
    for (int i = 0; i < 3; ++i) {
        HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, box.left,
                                      box.top, box.right - box.left, box.bottom - box.top, parent,
                                      reinterpret_cast<HMENU>(INT_PTR(IDC_STYLE_BOLD + i)), GetModuleHandleA(nullptr),
                                      nullptr);
        // A failed creation stops the row, and the buttons already made stay.
        if (!button)
            break;
        // Each button goes after the previous window in Z order, so Tab moves from the size list
        // through bold, italic and underline.
        SetWindowPos(button, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = button;
        auto object = std::make_unique<CStyleButton>(bitmaps[i]);
        object->Attach(button, false);
        // Each button's command toggles its own style index i.
        object->m_onCommand = [this, i](CWindowObject&) { ApplyStyle(i); };
        m_styleButtons[i] = std::move(object);
        OffsetRect(&box, box.right - box.left, 0);
    }
    m_formatting = FormattingMessage;
    // Sets the new buttons' states from the current selection at once.
    UpdateFromSelection();
}

// An index with no button reads as up.
int CRichTextEditor::StyleState(int index) const {
    auto* button = static_cast<CStyleButton*>(m_styleButtons[index].get());
    return button ? button->m_state : 0;
}

void CRichTextEditor::UpdateFromSelection() {
    // No format to read: the lists hold the plain field's one font.
    if (!m_rich) {
        // Each list with no selection shows its first row.
        for (CWindowObject* list : {m_faceList, m_sizeList})
            if (list && SendMessageA(list->Window(), CB_GETCURSEL, 0, 0) == CB_ERR)
                SendMessageA(list->Window(), CB_SETCURSEL, 0, 0);
        return;
    }
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    // TRUE asks for the selection's format; a mask bit is cleared where the selection mixes
    // values.
    SendMessageA(Window(), EM_GETCHARFORMAT, TRUE, reinterpret_cast<LPARAM>(&format));
    if (m_faceList) {
        LRESULT row = CB_ERR;
        if (format.dwMask & CFM_FACE)
            row = SendMessageA(m_faceList->Window(), CB_FINDSTRINGEXACT, WPARAM(-1),
                               reinterpret_cast<LPARAM>(format.szFaceName));
        // A face missing from the list, or a mixed face, falls back to row 0.
        SendMessageA(m_faceList->Window(), CB_SETCURSEL, row == CB_ERR ? 0 : WPARAM(row), 0);
    }
    if (m_sizeList) {
        HWND sizes = m_sizeList->Window();
        LRESULT found = 0;
        // yHeight 240 matches a row whose data is 12; the last matching row wins, and no match
        // selects row 0.
        if (format.dwMask & CFM_SIZE) {
            const LRESULT count = SendMessageA(sizes, CB_GETCOUNT, 0, 0);
            for (LRESULT row = 0; row < count; ++row)
                if (SendMessageA(sizes, CB_GETITEMDATA, WPARAM(row), 0) == format.yHeight / twips_per_point)
                    found = row;
        }
        SendMessageA(sizes, CB_SETCURSEL, WPARAM(found), 0);
    }
    const DWORD masks[] = {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE};
    const DWORD effects[] = {CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE};
    for (int i = 0; i < 3; ++i) {
        auto* button = static_cast<CStyleButton*>(m_styleButtons[i].get());
        if (!button)
            continue;
        // A clear mask bit means the style is mixed, giving -1; otherwise the state is 1 when the
        // effect is on and 0 when it is off.
        button->m_state = !(format.dwMask & masks[i]) ? -1 : (format.dwEffects & effects[i]) ? 1 : 0;
        // Redraws without erasing, since DrawItem fills the whole face itself.
        InvalidateRect(button->Window(), nullptr, FALSE);
    }
}

void CRichTextEditor::SetPlainFont(const std::string& face, int points) {
    HDC screen = GetDC(nullptr);
    // Converts points to pixels at the screen's vertical DPI: 10 points at 96 DPI is 13 pixels.
    const int pixels = MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    // A negative height asks for that character height rather than the cell height.
    HFONT font = CreateFontA(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    if (!font)
        return;
    // The field gets the new font before the old one is deleted, so it never holds a deleted font.
    SendMessageA(Window(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (m_gdiObject)
        DeleteObject(m_gdiObject);
    m_gdiObject = font;  // the field's font lives as long as the editor
}

void CRichTextEditor::ApplyFace() {
    const std::string face = ComboText(m_faceList->Window());
    if (!m_rich) {
        // A plain field has one font for all its text, so the font is remade from the chosen face
        // and the size list's points, or 10 points with no size list.
        SetPlainFont(face, m_sizeList ? SelectedPoints(m_sizeList->Window()) : 10);
        return;
    }
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_FACE;
    // At most LF_FACESIZE - 1 characters are kept, plus the terminator.
    lstrcpynA(format.szFaceName, face.c_str(), LF_FACESIZE);
    SendMessageA(Window(), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void CRichTextEditor::ApplySize() {
    const int points = SelectedPoints(m_sizeList->Window());
    if (!m_rich) {
        // Without a face list the face name is empty, which leaves the choice of face to the font
        // mapper.
        SetPlainFont(m_faceList ? ComboText(m_faceList->Window()) : std::string(), points);
        return;
    }
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_SIZE;
    // Converts points to twips: 12 points is 240.
    format.yHeight = points * twips_per_point;
    SendMessageA(Window(), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void CRichTextEditor::ApplyStyle(int index) {
    auto* button = static_cast<CStyleButton*>(m_styleButtons[index].get());
    // Pressing turns up or mixed into down, and down into up, so a mixed selection becomes fully
    // styled.
    button->m_state = button->m_state == 1 ? 0 : 1;
    InvalidateRect(button->Window(), nullptr, FALSE);
    const DWORD masks[] = {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE};
    const DWORD effects[] = {CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE};
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    format.dwMask = masks[index];
    // The mask limits the change to this one style; the effect bit is set for on and cleared for
    // off.
    format.dwEffects = button->m_state == 1 ? effects[index] : 0;
    SendMessageA(Window(), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void CRichTextEditor::UpdateMenu(HMENU menu) const {
    HWND window = Window();
    DWORD first = 0, last = 0;
    SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    const bool selection = first != last;
    // Select All is greyed only when the selection already runs from 0 to the end of the text.
    const bool everything = first == 0 && last >= DWORD(GetWindowTextLengthA(window));
    const bool canUndo = SendMessageA(window, EM_CANUNDO, 0, 0) != 0;
    const struct {
        int command;
        bool enabled;
    } items[] = {
        {IDM_EDIT_UNDO, !m_readOnly && canUndo},
        {IDM_EDIT_CUT, !m_readOnly && selection},
        {IDM_EDIT_COPY, selection},
        {IDM_EDIT_PASTE, !m_readOnly && ClipboardHasUsableFormat()},
        {IDM_EDIT_DELETE, !m_readOnly && selection},
        {IDM_EDIT_SELECT_ALL, !everything},
    };
    // Each command is enabled or greyed by its rule; a read-only editor still allows Copy and
    // Select All.
    for (const auto& item : items)
        EnableMenuItem(menu, UINT(item.command), MF_BYCOMMAND | (item.enabled ? MF_ENABLED : MF_GRAYED));
}

void CRichTextEditor::ShowMenu(LPARAM position) {
    // The menu resource's first submenu is the popup, and the whole loaded menu is destroyed
    // afterwards whether or not it showed.
    HMENU menus = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDM_EDITOR));
    HMENU menu = menus ? GetSubMenu(menus, 0) : nullptr;
    if (menu) {
        UpdateMenu(menu);
        // The position arrives as signed 16-bit client coordinates, so negative values survive;
        // the popup needs screen coordinates.
        POINT point{short(LOWORD(position)), short(HIWORD(position))};
        ClientToScreen(Window(), &point);
        // A chosen item reaches the editor window as WM_COMMAND with lparam 0, which
        // FormattingMessage passes to RunCommand.
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, Window(), nullptr);
    }
    if (menus)
        DestroyMenu(menus);
}

bool CRichTextEditor::RunCommand(int command) {
    HWND window = Window();
    switch (command) {
    case IDM_EDIT_UNDO: SendMessageA(window, EM_UNDO, 0, 0); break;
    case IDM_EDIT_CUT: SendMessageA(window, WM_CUT, 0, 0); break;
    case IDM_EDIT_COPY: SendMessageA(window, WM_COPY, 0, 0); break;
    case IDM_EDIT_PASTE: SendMessageA(window, WM_PASTE, 0, 0); break;
    case IDM_EDIT_DELETE: SendMessageA(window, WM_CLEAR, 0, 0); break;
    // The range 0 to -1 selects all the text.
    case IDM_EDIT_SELECT_ALL: SendMessageA(window, EM_SETSEL, 0, -1); break;
    default: return false;
    }
    // After any of these commands, the lists and buttons follow the new selection and its format.
    UpdateFromSelection();
    return true;
}

LRESULT CRichTextEditor::FormattingMessage(CRichTextEditor& editor, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_RBUTTONUP) {
        editor.ShowMenu(lparam);
        return 0;
    }
    // Shift+F10 or the menu key: the same menu, at the caret.
    if (message == WM_CONTEXTMENU && LOWORD(lparam) == 0xFFFF && HIWORD(lparam) == 0xFFFF) {
        POINT caret{};
        // The caret position is in client coordinates, the same frame as a mouse position, so
        // ShowMenu converts both the same way.
        GetCaretPos(&caret);
        editor.ShowMenu(MAKELPARAM(caret.x, caret.y));
        return 0;
    }
    // Only menu commands, with lparam 0, are taken here; control notifications and unknown ids go
    // on to the normal handler.
    if (message == WM_COMMAND && lparam == 0 && editor.RunCommand(LOWORD(wparam)))
        return 0;
    const LRESULT result = editor.CWindowObject::HandleMessage(message, wparam, lparam);
    // The control has moved the caret or the selection by now.
    if (message == WM_KEYDOWN || message == WM_LBUTTONUP)
        editor.UpdateFromSelection();
    return result;
}
