// A new panel needs no change to the framework: this program is the
// builder's framework and panels with the builder's resources, plus one
// panel class of its own with its registration and its dialog (135,
// sixth_panel.rc). The main window must give it the sixth tab, and the
// panel table must hand it to Create and the profiles like the others.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/framework/main_window.h"
#include "builder/framework/panel.h"
#include "builder/framework/panels.h"
#include "ui/system_library.h"

namespace {

constexpr int sixth_dialog = 135;
const std::uint32_t sixth_tag = settings::make_tag("6th!");

class CSixthPanel : public CPanel {
public:
    std::uint32_t GetTag() override { return sixth_tag; }
    bool WriteChunk(settings::payload_writer&) override { return true; }
    void ReadProfile(CProfileReader&) override {}
    void WriteProfile(CProfileWriter&) override {}
};

const CPanelRegistration registration(sixth_dialog, [] { return static_cast<CPanel*>(new CSixthPanel); });

std::string TabText(HWND tabs, int index) {
    char text[64] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item));
    return text;
}

TEST(SixthPanel, GetsATabAndIsVisitedInTabOrder) {
    ASSERT_TRUE(LoadCommonControls(ICC_TAB_CLASSES | ICC_STANDARD_CLASSES));
    HWND main = CMainWindow::Create(GetModuleHandleA(nullptr));
    ASSERT_TRUE(main);
    HWND tabs = FindWindowExA(main, nullptr, WC_TABCONTROLA, nullptr);
    ASSERT_TRUE(tabs);

    const std::vector<std::string> expected = {"General", "SEA Icon", "Notification Dialog", "E-Mail Notification",
                                               "Post-Extraction Processing", "Sixth Panel"};
    ASSERT_EQ(int(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)), int(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(TabText(tabs, int(i)), expected[i]) << "tab " << i;

    CPanel* sixth = g_panels.Find(sixth_tag);
    ASSERT_NE(sixth, nullptr);
    EXPECT_EQ(g_panels.SlotOf(sixth->Window()), 5);
    std::vector<std::uint32_t> visited;
    g_panels.ForEach([&](CPanel& panel) {
        visited.push_back(panel.GetTag());
        return true;
    });
    ASSERT_EQ(visited.size(), expected.size());
    EXPECT_EQ(visited.back(), sixth_tag) << "Create and the profiles reach it last, as its tab";

    g_panels.Show(5);  // the main window itself stays hidden
    EXPECT_TRUE(GetWindowLongA(sixth->Window(), GWL_STYLE) & WS_VISIBLE);
    DestroyWindow(main);
}

}  // namespace
