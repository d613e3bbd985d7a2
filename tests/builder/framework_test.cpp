// The window-object framework in process: a panel owned by its dialog, a
// static control reached by forwarded clicks, control callbacks through the
// panel, and EnableFollowing. Later panels build on exactly these.
#include <gtest/gtest.h>

#include "builder/panel.h"

namespace {

class CTestPanel : public CPanel {
public:
    explicit CTestPanel(bool& deleted) : m_deleted(deleted) {}
    ~CTestPanel() override { m_deleted = true; }
    std::uint32_t GetTag() override { return settings::make_tag("test"); }
    bool WriteChunk(settings::payload_writer&) override { return true; }
    void ReadProfile(CProfileReader&) override {}
    void WriteProfile(CProfileWriter&) override {}

private:
    bool& m_deleted;
};

// An empty dialog template: controls are added as windows afterwards.
HWND CreatePanel(CPanel* panel) {
    alignas(4) WORD buffer[16] = {};
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(buffer);
    dialog->style = WS_POPUP | WS_VISIBLE;
    dialog->cx = 200;
    dialog->cy = 120;
    CWindowObject::SetPending(panel);
    HWND window = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialog, nullptr, SharedDialogProcedure, 0);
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

}  // namespace
