// CAutoCompleteList: the small list that pops up under the recipients
// grid's name and address fields while the creator types, offering the
// address book's entries that fit: for the name field every entry with a
// word of its name that begins with the text, for the address field every
// entry whose address begins with it (ASCII case ignored). The most
// recently used one is selected; taking an entry fills both fields.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "builder/panels/address_book.h"
#include "ui/window_object.h"

// A field's text, at most 255 characters as everywhere in the builder.
std::string FieldText(HWND field);

class CAutoCompleteList : public CWindowObject {
public:
    static constexpr int row_height = 18;
    static constexpr int shown_rows = 5;

    CAutoCompleteList(HWND nameField, HWND addressField);
    ~CAutoCompleteList() override;

    // After each typed character or backspace in one of the two fields.
    void Update(HWND field);
    void Hide();
    bool IsShown() const { return IsWindowVisible(Window()) != FALSE; }
    // The list inside the pop-up, which takes the focus on Tab.
    HWND List() const { return m_list.Window(); }

    // The entries that fit the text, as indexes into the book, sorted by
    // name (for the name field) or address, ignoring case in the user's
    // locale.
    static std::vector<std::size_t> Find(const CAddressBook& book, bool byName, const std::string& text);

    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
    void DrawItem(DRAWITEMSTRUCT* item) override;

private:
    class CListObject : public CWindowObject {
    public:
        explicit CListObject(CAutoCompleteList& owner) : m_owner(owner) {}
        LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

    private:
        CAutoCompleteList& m_owner;
    };

    // Fills both fields with the selected entry and notes its use.
    void Take();
    void RemoveSelected();
    void BackToField();

    HWND m_name;
    HWND m_address;
    HWND m_field = nullptr;  // the field the list was last built for
    CAddressBook& m_book;
    CListObject m_list{*this};
    std::vector<std::size_t> m_matches;
};
