// CRichTextEditor: a message area that shows and edits formatted text. It
// is a rich-edit 1.0 control ("RICHEDIT", from RICHED32.DLL) when that
// library is loaded, else a plain multi-line "EDIT" field.
//
// Two users, two halves in two files, so a stub links only the first:
//  - rich_text_editor.cpp: Create, SetText and SetReadOnly, all the stub's
//    notification dialog needs;
//  - builder/rich_text_format.cpp (library ui_builder, which no stub links):
//    what the builder's Notification panel adds, the
//    content as plain text or Rich Text Format (GetText), the face and size
//    lists, the bold/italic/underline buttons and the right-click menu
//    (Shift+F10 or the menu key opens it too).
// The builder half hooks into the window's messages through a function
// pointer that only its own calls set, so nothing in the first file refers
// to the second.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/rich_text_resources.h"
#include "ui/window_object.h"

class CRichTextEditor : public CWindowObject {
public:
    enum TextFormat { plain_text = 1, rich_text = 2 };

    CRichTextEditor();
    ~CRichTextEditor() override;

    // Puts the control in the placeholder's place (rectangle, parent, window
    // order) and destroys the placeholder. False when neither control could
    // be created; the placeholder then stays.
    bool Create(HWND placeholder);
    // Text beginning with "{\rtf1" is Rich Text Format: only a rich control
    // takes it. Anything else replaces the content as plain text. The text
    // ends at its first NUL or at the end of the block; CR bytes reach a rich
    // control as LF. False when the content was not replaced.
    bool SetText(const void* data, std::size_t size);
    bool SetText(const std::string& text) { return SetText(text.data(), text.size()); }
    // Read-only and out of the tab order.
    void SetReadOnly();
    bool IsRich() const { return m_rich; }

    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

    // ---- The builder's half (builder/rich_text_format.cpp) --------------------

    // The content in the format (plain_text or rich_text); empty for none.
    // A rich control's output keeps every byte but LF, so line breaks come
    // out as bare CRs; the plain field gives its text and a NUL for
    // plain_text and nothing for rich_text.
    std::vector<std::uint8_t> GetText(int format) const;
    // Binds the lists (combo boxes the panel has registered): choosing a row
    // formats the selection.
    void SetFaceList(CWindowObject& combo);
    void SetSizeList(CWindowObject& combo);
    // Only for a rich control: the bold, italic and underline buttons to the
    // right of the size list, then every control set from the selection.
    void CreateStyleButtons(HWND parent);
    // Shows the selection's face, size and styles in the lists and buttons.
    // The plain field has no format to show: its lists keep the creator's
    // choice and only a list without a row gets its first.
    void UpdateFromSelection();
    // The style buttons' states: 0 up, 1 down, -1 mixed (bold, italic,
    // underline); for tests and drawing.
    int StyleState(int index) const;
    // Enables the right-click menu's entries for the control's state: undo,
    // cut, paste and delete never in a read-only editor, paste only with a
    // usable clipboard format.
    void UpdateMenu(HMENU menu) const;
    // Carries out a command of the right-click menu; false for any other.
    bool RunCommand(int command);

    // Registers the clipboard formats the editor's Paste looks for (and the
    // other formats rich edit exchanges). Once, at the builder's start.
    static void RegisterClipboardFormats();

private:
    // The builder half's message handler; set by its binding calls.
    static LRESULT FormattingMessage(CRichTextEditor& editor, UINT message, WPARAM wparam, LPARAM lparam);
    void ApplyFace();
    void ApplySize();
    void ApplyStyle(int index);
    void SetPlainFont(const std::string& face, int points);
    void ShowMenu(LPARAM position);

    bool m_rich = false;
    bool m_readOnly = false;
    LRESULT (*m_formatting)(CRichTextEditor&, UINT, WPARAM, LPARAM) = nullptr;
    CWindowObject* m_faceList = nullptr;
    CWindowObject* m_sizeList = nullptr;
    std::unique_ptr<CWindowObject> m_styleButtons[3];
};
