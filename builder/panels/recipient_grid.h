// CRecipientGrid: the E-Mail panel's recipients, edited in place on an
// owner-drawn list box. The list box shows three rows of 22 pixels; each
// row has its type list (To, Cc, Bcc) at its left, and the selected row is
// covered by the name and address fields, which complete from the address
// book (CAutoCompleteList). The row just past the last entry is a new row:
// what is typed there becomes an entry when it is committed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder/panels/auto_complete.h"
#include "assembly/panel_chunks.h"
#include "settings/chunks.h"
#include "ui/window_object.h"

// The longest name the settings block holds, and the longest address the
// stub keeps (its capacity less the terminating zero).
constexpr std::size_t kNameLimit = assembly::recipient_name_limit;
constexpr std::size_t kAddressLimit = assembly::recipient_address_limit;

struct CRecipient {
    std::uint16_t type = 0;  // 0 To, 1 Cc, 2 Bcc
    std::string name;
    std::string address;
};

// A control from which Shift+Tab goes to the window m_back names, when that
// is shown and enabled, rather than to the dialog's previous Tab stop. The
// dialog never looks into the grid's list box going backwards: the grid's
// type lists lead back to the list box, and the control after the grid
// (the E-Mail panel's Add) leads back into the selected row, so Shift+Tab
// retraces what Tab does forwards.
class CBackTab : public CWindowObject {
public:
    std::function<HWND()> m_back;
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // The window Shift+Tab goes to now; null when the dialog decides.
    HWND Back() const;
};

class CRecipientGrid : public CWindowObject {
public:
    static constexpr int row_height = 22;
    static constexpr int visible_rows = 3;

    // Builds the grid on the list box, in the given font.
    void Create(HWND listBox, HFONT font, bool editable = true);

    // Stores the selected row's fields into its entry (a new entry for a
    // filled new row).
    void Commit();
    // Selects the visible row; when x lies on one of the fields, that field
    // takes the focus with its text selected.
    void SelectRow(int row, int x = -1);
    void ScrollTo(int first);
    void AddRow();
    void RemoveRow();
    int CountWithAddress() const;
    // After the entries were replaced: scroll bar, top, row 0.
    void Reload();

    std::vector<CRecipient>& Entries() { return m_entries; }
    HWND NameField() const { return m_name.Window(); }
    HWND AddressField() const { return m_address.Window(); }
    HWND TypeList(int row) const { return m_types[row]; }
    HWND ScrollBar() const { return m_scrollBar; }
    int First() const { return m_first; }

    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
    void DrawItem(DRAWITEMSTRUCT* item) override;

private:
    class CField : public CWindowObject {
    public:
        explicit CField(CRecipientGrid& grid) : m_grid(grid) {}
        LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

    private:
        CRecipientGrid& m_grid;
    };

    int Selected() const { return m_first + m_row; }  // the selected entry's index
    // Moves the selection by one row (Enter, Shift+Enter).
    void Step(int by);
    void UpdateScrollBar();
    // A navigation key in the list box: commits, then selects the key's
    // target row, scrolled into view; false for any other key.
    bool OnListKey(UINT key);
    // Tab in the list box goes on into the selected row: its type list,
    // then the name and address fields.
    void EnterSelectedRow();
    // The type lists and the fields' place follow the scroll position.
    void Layout();
    int RowRight() const;
    void OnScroll(int code);

    std::vector<CRecipient> m_entries;
    int m_first = 0;
    int m_row = 0;
    bool m_editable = true;
    HWND m_types[visible_rows] = {};
    CBackTab m_typeKeys[visible_rows];  // Shift+Tab from a type list: the list box
    HWND m_scrollBar = nullptr;
    CField m_name{*this};
    CField m_address{*this};
    std::unique_ptr<CAutoCompleteList> m_complete;
};
