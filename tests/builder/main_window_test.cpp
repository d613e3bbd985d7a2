// The main window by keyboard: Ctrl+Tab and Ctrl+Shift+Tab step through the
// panels from wherever the focus is, as in any tabbed dialog, with real keys
// through the builder's message loop.
#include <gtest/gtest.h>

#include "builder/resources/resource.h"
#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;

TEST(MainWindow, CtrlTabStepsThroughThePanels) {
    builder b;
    ASSERT_TRUE(b.started());
    HWND tabs = GetDlgItem(b.main(), IDC_TABS);
    // The panels in tab order, each by a control only it has.
    const HWND panels[] = {b.panel_with(IDC_ARCHIVE), b.panel_with(IDC_PREDEFINED_FIRST),
                           b.panel_with(IDC_NOTIFY_PREVIEW), b.panel_with(IDC_EMAIL_RECIPIENTS),
                           b.panel_with(IDC_POST_TEXT)};
    for (HWND panel : panels)
        ASSERT_TRUE(panel);
    HWND email = panels[3];
    ASSERT_TRUE(guidriver::set_check(email, IDC_EMAIL_INCLUDE, true));
    ASSERT_TRUE(guidriver::bring_to_front(b.main()));
    // The tab selected and its panel alone shown.
    const auto showing = [&](int tab) {
        return guidriver::wait_until([&] {
            if (guidriver::selected_tab(tabs) != tab)
                return false;
            for (int i = 0; i < int(std::size(panels)); ++i)
                if ((IsWindowVisible(panels[i]) != FALSE) != (i == tab))
                    return false;
            return true;
        });
    };

    const struct {
        int start_panel, start_control;  // the control focused first; 0: where the last key left it
        bool shift;
        int tab;
        const char* why;
    } steps[] = {
        {0, IDC_ARCHIVE, false, 1, "from a field of the General panel: the SEA Icon panel"},
        {0, 0, false, 2, "from the tab control: the next panel"},
        {0, 0, false, 3, "Notification Dialog to E-Mail Notification"},
        {0, 0, false, 4, "the last panel"},
        {0, 0, false, 0, "after the last panel, the first"},
        {0, 0, true, 4, "Ctrl+Shift+Tab before the first: the last"},
        {3, IDC_EMAIL_SUBJECT, true, 2, "Ctrl+Shift+Tab from the e-mail subject: the panel before"},
        {1, IDC_ICON_BROWSE, true, 0, "from a button of the SEA Icon panel"},
        {3, IDC_EMAIL_MESSAGE, false, 4, "from the e-mail message, a text of many lines"},
    };
    for (const auto& step : steps) {
        if (step.start_control) {
            ASSERT_TRUE(b.focus(GetDlgItem(panels[step.start_panel], step.start_control))) << step.why;
        }
        guidriver::press_key(VK_TAB, step.shift, true);
        ASSERT_TRUE(showing(step.tab)) << step.why;
    }
}

}  // namespace
