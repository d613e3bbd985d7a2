// The control helpers of guidriver against real controls of this process:
// a tab control must tell its parent about a selection made by select_tab,
// as it does for a person's choice; select_row likewise.
#include "tests/support/guidriver/guidriver.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "ui/system_library.h"

namespace {

// Counts of the notifications the parent has received; tab_changes is checked as at least 2 after
// two select_tab calls, and row_choices as exactly 1 after one select_row.
int tab_changes = 0;
int row_choices = 0;

// Counts TCN_SELCHANGE notifications from the tab control and CBN_SELENDOK commands from the combo
// box, then passes every message on to the default procedure.
LRESULT CALLBACK parent_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lparam)->code == TCN_SELCHANGE)
        ++tab_changes;
    if (message == WM_COMMAND && HIWORD(wparam) == CBN_SELENDOK)
        ++row_choices;
    return DefWindowProcA(window, message, wparam, lparam);
}

// Each child sits 40 pixels below the last one by its id, so id 100 is at y 0 and id 101 at y 40;
// the id is also the control identifier that select_row looks up.
HWND child(HWND parent, const char* type, DWORD style, int id) {
    return CreateWindowExA(0, type, "", WS_CHILD | WS_VISIBLE | style, 0, 40 * (id - 100), 200, 100, parent,
                           reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleA(nullptr), nullptr);
}

TEST(GuiDriver, DrivesTabsAndLists) {
    // The tab control class, without linking the library into every test.
    using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    HMODULE library = LoadLibraryA("comctl32.dll");
    ASSERT_TRUE(library);
    auto init = LibraryFunction<Init>(library, "InitCommonControlsEx");
    ASSERT_TRUE(init);
    // ICC_TAB_CLASSES registers the class that WC_TABCONTROLA names below.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_TAB_CLASSES};
    init(&classes);
    WNDCLASSA type{};
    type.lpfnWndProc = parent_procedure;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = "guidriver dialogs test";
    RegisterClassA(&type);
    HWND parent = CreateWindowExA(0, type.lpszClassName, "controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                  300, nullptr, nullptr, type.hInstance, nullptr);
    ASSERT_TRUE(parent);

    HWND tabs = child(parent, WC_TABCONTROLA, 0, 100);
    for (const char* name : {"One", "Two", "Three"}) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(name);
        // Inserting at the current item count appends, so the tabs keep the order One, Two, Three
        // at indices 0 to 2.
        SendMessageA(tabs, TCM_INSERTITEMA, SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_TRUE(guidriver::select_tab(tabs, 2));
    EXPECT_EQ(guidriver::selected_tab(tabs), 2);
    EXPECT_TRUE(guidriver::select_tab(tabs, 0));
    EXPECT_EQ(guidriver::selected_tab(tabs), 0);
    EXPECT_GE(tab_changes, 2);
    // Index 3 is past the last of three tabs.
    EXPECT_FALSE(guidriver::select_tab(tabs, 3));

    HWND list = child(parent, "COMBOBOX", CBS_DROPDOWNLIST, 101);
    for (const char* row : {"a", "b"})
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    EXPECT_TRUE(guidriver::select_row(parent, 101, 1));
    EXPECT_EQ(guidriver::selected_row(parent, 101), 1);
    // One select_row must send the parent one CBN_SELENDOK, as a person's choice would.
    EXPECT_EQ(row_choices, 1);

    DestroyWindow(parent);
}

}  // namespace
