// The notification dialog: built, laid out, run and destroyed in one call.
//
// Layout, in client coordinates of a W x H client area: the cancel button
// sits at the bottom right (10 from the right, 6 from the bottom, 80 x 24),
// the proceed button 20 to its left, the confirm text from x = 6 up to 6
// left of the proceed button. Buttons grow to the left (and up) to fit their
// labels, the confirm text shrinks to hug the proceed button or wraps onto
// more lines centred on the button row; when it then reaches below the
// buttons, the whole row moves up. The message fills the rest, 6 pixels in.
#include "ui/notification_dialog.h"

#include <algorithm>
#include <string>

#include "ui/rich_text_editor.h"

namespace {

constexpr int button_extra_width = 20;
constexpr int screen_margin = 16;  // the dialog keeps this far inside the screen

// What the dialog's watcher reports to the loop. One dialog runs at a time
// (the stub's sequence; the builder's Preview disables its window meanwhile).
int g_result = notification_open;
WNDPROC g_dialogProcedure = nullptr;

LRESULT CALLBACK WatchDialog(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE)
        g_result = notification_cancel;
    else if (message == WM_COMMAND && LOWORD(wparam) == IDOK)
        g_result = notification_proceed;
    else if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL)
        g_result = notification_cancel;
    return CallWindowProcA(g_dialogProcedure, window, message, wparam, lparam);
}

// Measures texts in the dialog's font.
class CTextMeasure {
public:
    CTextMeasure(HWND window, HFONT font) : m_window(window), m_dc(GetDC(window)) {
        m_old = SelectObject(m_dc, font);
        GetTextMetricsA(m_dc, &m_metrics);
    }
    ~CTextMeasure() {
        SelectObject(m_dc, m_old);
        ReleaseDC(m_window, m_dc);
    }
    CTextMeasure(const CTextMeasure&) = delete;
    CTextMeasure& operator=(const CTextMeasure&) = delete;

    int Width(const char* text, int length) const {
        SIZE size{};
        GetTextExtentPoint32A(m_dc, text, length, &size);
        return size.cx;
    }
    int LineHeight() const { return m_metrics.tmAscent + m_metrics.tmDescent; }
    int Leading() const { return m_metrics.tmInternalLeading + m_metrics.tmExternalLeading; }
    // How many characters from text fit into width.
    int Fitting(const char* text, int length, int width) const {
        INT fit = 0;
        SIZE size{};
        GetTextExtentExPointA(m_dc, text, length, width, &fit, nullptr, &size);
        return fit;
    }

private:
    HWND m_window;
    HDC m_dc;
    HGDIOBJ m_old;
    TEXTMETRICA m_metrics{};
};

// The button is anchored at its right and bottom edges and only grows.
void FitButton(RECT& box, const std::string& text, const CTextMeasure& measure) {
    const int width = measure.Width(text.data(), int(text.size())) + button_extra_width;
    const int height = measure.LineHeight();
    if (width >= box.right - box.left)
        box.left = box.right - width;
    if (height >= box.bottom - box.top)
        box.top = box.bottom - height;
}

// Lines the text needs in width, breaking after the last control character
// or space that fits (bytes from 0x80 up are letters of the code page, never
// a break); a line with no such character breaks where it is full.
int CountLines(const std::string& text, int width, const CTextMeasure& measure) {
    int lines = 0;
    std::size_t start = 0;
    for (;;) {
        ++lines;
        const int rest = int(text.size() - start);
        const int fit = measure.Fitting(text.data() + start, rest, width);
        if (fit >= rest)
            return lines;
        std::size_t next = start + std::size_t(fit > 0 ? fit : 1);  // at least one character a line
        for (std::size_t i = start + std::size_t(fit); i-- > start;) {
            if (static_cast<unsigned char>(text[i]) <= 0x20) {
                next = i + 1;
                break;
            }
        }
        start = next;
    }
}

// Anchored at the right, centred vertically on the box's old centre.
void FitConfirmText(RECT& box, const std::string& text, const CTextMeasure& measure) {
    const int oneLine = measure.Width(text.data(), int(text.size()));
    int lines = 1;
    if (oneLine >= box.right - box.left)
        lines = CountLines(text, box.right - box.left, measure);
    if (lines == 1)
        box.left = box.right - oneLine;
    const int height = lines * measure.LineHeight() + (lines - 1) * measure.Leading();
    box.top += (box.bottom - box.top - height) / 2;
    box.bottom = box.top + height;
}

HWND CreateChild(HWND dialog, const char* type, const std::string& text, DWORD style, const RECT& box, int id,
                 HFONT font) {
    HWND child = CreateWindowExA(0, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, box.left, box.top,
                                 box.right - box.left, box.bottom - box.top, dialog,
                                 reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

// The rich text when the control takes it, else the plain text.
void FillMessage(CRichTextEditor& editor, const settings::notification_settings& notice) {
    const settings::blob& rich = notice.rich_text;
    if (!rich.empty() && editor.SetText(rich.data(), rich.size()))
        return;
    if (!notice.plain_text.empty())
        editor.SetText(notice.plain_text.data(), notice.plain_text.size());
}

// Centred on the screen, then pushed inside its margins: left and top first,
// right and bottom last, so a dialog larger than the screen keeps its right
// and bottom edges in view.
void PlaceOnScreen(HWND dialog) {
    RECT box;
    GetWindowRect(dialog, &box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int x = (screenWidth - width) / 2, y = (screenHeight - height) / 2;
    x = std::max(x, screen_margin);
    y = std::max(y, screen_margin);
    x = std::min(x, screenWidth - screen_margin - width);
    y = std::min(y, screenHeight - screen_margin - height);
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void LayOut(HWND dialog, const settings::notification_settings& notice, HFONT font, CRichTextEditor& editor) {
    RECT client;
    GetClientRect(dialog, &client);
    const int W = client.right, H = client.bottom;
    RECT cancel{W - 10 - 80, H - 6 - 24, W - 10, H - 6};
    RECT proceed{}, confirm{};
    {
        const CTextMeasure measure(dialog, font);
        FitButton(cancel, notice.cancel_text, measure);
        proceed = {cancel.left - 20 - 80, cancel.top, cancel.left - 20, cancel.bottom};
        FitButton(proceed, notice.proceed_text, measure);
        confirm = {6, proceed.top, proceed.left - 6, proceed.bottom};
        FitConfirmText(confirm, notice.confirm_text, measure);
    }
    if (confirm.bottom > proceed.bottom) {
        const int up = confirm.bottom - proceed.bottom;
        for (RECT* box : {&cancel, &proceed, &confirm})
            OffsetRect(box, 0, -up);
    }
    CreateChild(dialog, "BUTTON", notice.proceed_text, WS_TABSTOP | BS_DEFPUSHBUTTON, proceed, IDOK, font);
    CreateChild(dialog, "BUTTON", notice.cancel_text, WS_TABSTOP | BS_PUSHBUTTON, cancel, IDCANCEL, font);
    CreateChild(dialog, "STATIC", notice.confirm_text, SS_LEFT, confirm, 0, font);

    const RECT message{6, 6, W - 6, std::min(proceed.top, confirm.top) - 6};
    HWND frame = CreateChild(dialog, "STATIC", "", SS_BLACKFRAME, message, 0, font);
    if (editor.Create(frame)) {
        // A window of the dialog class made without a template keeps no
        // font for its children to ask for.
        SendMessageA(editor.Window(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        FillMessage(editor, notice);
        editor.SetReadOnly();
    }
}

}  // namespace

int ShowNotification(const settings::notification_settings& notice, HWND owner, HFONT font) {
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (!font)
        font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    HWND dialog = CreateWindowExA(WS_EX_DLGMODALFRAME, "#32770", notice.title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                  0, 0, int(notice.width), int(notice.height), owner, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!dialog)
        return notification_open;
    SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowLongPtrA(dialog, GWL_STYLE, GetWindowLongPtrA(dialog, GWL_STYLE) & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    RECT client;
    GetClientRect(dialog, &client);
    SetWindowPos(dialog, nullptr, 0, 0, 2 * int(notice.width) - client.right, 2 * int(notice.height) - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    CRichTextEditor editor;
    LayOut(dialog, notice, font, editor);
    PlaceOnScreen(dialog);

    g_result = notification_open;
    g_dialogProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchDialog)));
    const bool ownerWasEnabled = owner && !EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
    SetFocus(GetDlgItem(dialog, IDOK));

    MSG message;
    while (g_result == notification_open) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(int(message.wParam));  // the caller's loop ends too
            break;
        }
        if (got < 0)
            break;
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    // The owner takes the activation back before the dialog goes.
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    return g_result;
}
