// The GUI driver against a real message box and a real child program, so
// that the dialog tests built on it can trust what it reports.
#include "tests/support/guidriver/guidriver.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(GuiDriver, ReadsAndAnswersAMessageBox) {
    int answer = 0;
    std::thread shown([&] { answer = MessageBoxA(nullptr, "Overwrite it?", "Caption", MB_OKCANCEL); });
    HWND box = guidriver::wait_message_box(GetCurrentProcessId());
    ASSERT_TRUE(box);
    EXPECT_EQ(guidriver::text(box), "Caption");
    EXPECT_EQ(guidriver::message_box_text(box), "Overwrite it?");
    EXPECT_TRUE(guidriver::click(box, IDCANCEL));
    EXPECT_TRUE(guidriver::wait_gone(box));
    shown.join();
    EXPECT_EQ(answer, IDCANCEL);
}

TEST(GuiDriver, StartsAndWaitsForAProgram) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    guidriver::process child(std::string("\"") + system + "\\cmd.exe\" /c exit 7");
    EXPECT_EQ(child.wait_exit(), 7u);
}

}  // namespace
