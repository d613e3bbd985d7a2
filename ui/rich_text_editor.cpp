// The part of the editor that every user needs: making the control, filling
// it and locking it. The stub's notification dialog links only this file.
#include "ui/rich_text_editor.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char rtf_signature[] = "{\\rtf1";

// What EM_STREAMIN reads from: the rest of the text, handed out with every
// CR turned into LF (rich edit 1.0 breaks lines at LF; a text saved with
// bare CRs would otherwise come out as one line). The CR of a CR LF pair is
// dropped instead, so such a break stays one break.
struct stream_source {
    const char* data;
    std::size_t size;
};

DWORD CALLBACK read_chunk(DWORD_PTR cookie, LPBYTE buffer, LONG capacity, LONG* done) {
    auto* source = reinterpret_cast<stream_source*>(cookie);
    LONG count = 0;
    for (; count < capacity && source->size > 0; ++source->data, --source->size) {
        const char byte = *source->data;
        if (byte == '\r' && source->size > 1 && source->data[1] == '\n')
            continue;
        buffer[count++] = byte == '\r' ? '\n' : byte;
    }
    *done = count;
    return 0;
}

// An edit field breaks lines only at CR LF: every CR, LF or CR LF of the
// text becomes one CR LF.
std::string with_crlf(const char* text, std::size_t size) {
    std::string out;
    out.reserve(size + size / 16);
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

CRichTextEditor::CRichTextEditor() = default;

CRichTextEditor::~CRichTextEditor() = default;

bool CRichTextEditor::Create(HWND placeholder) {
    HWND parent = GetParent(placeholder);
    RECT box;
    GetWindowRect(placeholder, &box);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&box), 2);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN;
    HMENU id = reinterpret_cast<HMENU>(INT_PTR(GetDlgCtrlID(placeholder)));
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND window = nullptr;
    for (const char* name : {"RICHEDIT", "EDIT"}) {
        window = CreateWindowExA(WS_EX_CLIENTEDGE, name, "", style, box.left, box.top, box.right - box.left,
                                 box.bottom - box.top, parent, id, instance, nullptr);
        m_rich = window && name[0] == 'R';
        if (window)
            break;
    }
    if (!window)
        return false;
    SendMessageA(window, WM_SETFONT, SendMessageA(parent, WM_GETFONT, 0, 0), FALSE);
    SetWindowPos(window, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    DestroyWindow(placeholder);
    Attach(window, true);
    return true;
}

bool CRichTextEditor::SetText(const void* data, std::size_t size) {
    const char* text = static_cast<const char*>(data);
    size = std::find(text, text + size, '\0') - text;
    const bool rtf = size >= std::strlen(rtf_signature) && std::memcmp(text, rtf_signature, std::strlen(rtf_signature)) == 0;
    if (!m_rich) {
        if (rtf)
            return false;
        return SetWindowTextA(Window(), with_crlf(text, size).c_str()) != 0;
    }
    stream_source source{text, size};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = read_chunk;
    SendMessageA(Window(), EM_STREAMIN, rtf ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    return stream.dwError == 0;
}

void CRichTextEditor::SetReadOnly() {
    m_readOnly = true;
    SendMessageA(Window(), EM_SETREADONLY, TRUE, 0);
    SetWindowLongPtrA(Window(), GWL_STYLE, GetWindowLongPtrA(Window(), GWL_STYLE) & ~WS_TABSTOP);
}

LRESULT CRichTextEditor::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    if (m_formatting)
        return m_formatting(*this, message, wparam, lparam);
    return CWindowObject::HandleMessage(message, wparam, lparam);
}
