// The window-object framework in process: a panel owned by its dialog, a
// static control reached by forwarded clicks, control callbacks through the
// panel, EnableFollowing, and the panel table through which the main
// window, Create and the profiles reach panels. Later panels build on
// exactly these.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "builder/framework/panel.h"
#include "builder/framework/panels.h"
#include "ui/system_library.h"

namespace {

class CTestPanel : public CPanel {
public:
    explicit CTestPanel(bool& deleted, std::uint32_t tag = settings::make_tag("test")) : m_deleted(deleted), m_tag(tag) {}
    ~CTestPanel() override { m_deleted = true; }
    std::uint32_t GetTag() override { return m_tag; }
    bool WriteChunk(settings::payload_writer&) override { return true; }
    void ReadProfile(CProfileReader&) override {}
    void WriteProfile(CProfileWriter&) override {}

private:
    bool& m_deleted;
    std::uint32_t m_tag;
};

// An empty dialog template: controls are added as windows afterwards. A
// panel of the panel table is a hidden child of the main window.
HWND CreatePanel(CWindowObject* object, HWND parent = nullptr) {
    alignas(4) WORD buffer[16] = {};
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(buffer);
    dialog->style = parent ? WS_CHILD : WS_POPUP | WS_VISIBLE;
    dialog->cx = 200;
    dialog->cy = 120;
    CWindowObject::SetPending(object);
    HWND window = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialog, parent, SharedDialogProcedure, 0);
    CWindowObject::DropPending();
    return window;
}

HWND Child(HWND parent, const char* type, DWORD style, int x, int y, int id) {
    return CreateWindowExA(0, type, "", WS_CHILD | WS_VISIBLE | style, x, y, 40, 20, parent,
                           reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleA(nullptr), nullptr);
}

void Click(HWND window, int x, int y) {
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

TEST(Framework, PanelsStaticsCallbacksAndFollowingControls) {
    bool deleted = false;
    auto* panel = new CTestPanel(deleted);
    HWND window = CreatePanel(panel);
    ASSERT_TRUE(window);
    EXPECT_EQ(CWindowObject::FromWindow(window), panel);

    // A static control gets no mouse input; the panel forwards clicks to it.
    HWND icon = Child(window, "STATIC", 0, 10, 10, 100);
    CWindowObject iconObject;
    iconObject.Attach(icon, false);
    int clicks = 0;
    iconObject.m_onClick = [&](CWindowObject&) { ++clicks; };
    Click(window, 20, 20);
    EXPECT_EQ(clicks, 1);
    Click(window, 150, 150);  // beside it
    EXPECT_EQ(clicks, 1);

    // Text changes reach the control's command callback through the panel.
    HWND check = Child(window, "BUTTON", BS_AUTOCHECKBOX, 10, 60, 101);
    HWND edit = Child(window, "EDIT", 0, 60, 60, 102);
    HWND label = Child(window, "STATIC", 0, 110, 60, 103);
    CWindowObject editObject;
    editObject.Attach(edit, false);
    int changes = 0;
    editObject.m_onCommand = [&](CWindowObject&) { ++changes; };
    SetWindowTextA(edit, "typed");
    EXPECT_GE(changes, 1);

    // Unchecked, the controls after the box are off except static texts.
    EnableFollowing(check);
    EXPECT_FALSE(IsWindowEnabled(edit));
    EXPECT_TRUE(IsWindowEnabled(label));
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    EnableFollowing(check);
    EXPECT_TRUE(IsWindowEnabled(edit));
    EXPECT_TRUE(IsWindowEnabled(icon));  // before the box: untouched

    // The dialog owns its panel object: gone with the window's last message.
    DestroyWindow(window);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(CWindowObject::FromWindow(window), nullptr);
}

TEST(Framework, ThePanelTableFindsShowsAndVisitsPanelsInTabOrder) {
    LoadCommonControls(ICC_TAB_CLASSES);  // as the builder does
    auto* mainObject = new CWindowObject(true);
    HWND main = CreatePanel(mainObject);
    ASSERT_TRUE(main);
    HWND tabs = Child(main, WC_TABCONTROLA, 0, 0, 0, 0);
    ASSERT_TRUE(tabs);

    bool deleted[3] = {};
    const std::uint32_t tags[3] = {settings::make_tag("prop"), settings::make_tag("ndlg"), settings::make_tag("post")};
    CPanels table;
    table.SetTabs(tabs);
    HWND panels[3];
    for (int i = 0; i < 3; ++i) {
        panels[i] = CreatePanel(new CTestPanel(deleted[i], tags[i]), main);
        ASSERT_TRUE(panels[i]);
        EXPECT_EQ(table.Add(panels[i]), i);
        TCITEMA tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<char*>("tab");
        SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&tab));
    }

    // By tag; by any window inside a panel; nothing outside the panels.
    EXPECT_EQ(table.Find(tags[1]), CWindowObject::FromWindow(panels[1]));
    EXPECT_EQ(table.Find(settings::make_tag("icon")), nullptr);
    HWND field = Child(panels[2], "EDIT", 0, 10, 10, 104);
    EXPECT_EQ(table.SlotOf(field), 2);
    EXPECT_EQ(table.SlotOf(panels[0]), 0);
    EXPECT_EQ(table.SlotOf(tabs), -1);
    EXPECT_EQ(table.SlotOf(main), -1);

    // Visits in tab order, and stops where a visit says so.
    std::vector<std::uint32_t> seen;
    EXPECT_TRUE(table.ForEach([&](CPanel& panel) {
        seen.push_back(panel.GetTag());
        return true;
    }));
    EXPECT_EQ(seen, std::vector<std::uint32_t>(tags, tags + 3));
    seen.clear();
    EXPECT_FALSE(table.ForEach([&](CPanel& panel) {
        seen.push_back(panel.GetTag());
        return panel.GetTag() != tags[1];
    }));
    EXPECT_EQ(seen.size(), 2u);

    // Showing a slot selects its tab and shows only its panel, as does the
    // creator's own tab click.
    table.Show(2);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(IsWindowVisible(panels[2]));
    EXPECT_FALSE(IsWindowVisible(panels[0]));
    SendMessageA(tabs, TCM_SETCURSEL, 1, 0);
    table.ShowSelected();
    EXPECT_TRUE(IsWindowVisible(panels[1]));
    EXPECT_FALSE(IsWindowVisible(panels[2]));
    table.Show(-1);  // nothing to show: unchanged
    EXPECT_TRUE(IsWindowVisible(panels[1]));

    DestroyWindow(main);
    for (bool gone : deleted)
        EXPECT_TRUE(gone);
}

}  // namespace
