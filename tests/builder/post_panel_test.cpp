// The Post-Extraction Processing panel as a creator meets it: its initial
// state, the field switch that keeps both texts, its three messages, the
// chunk Create writes, and its profile keys.
#include <gtest/gtest.h>

#include "builder/resources/resource.h"
#include "settings/chunks.h"
#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;

constexpr int kTabs = IDC_TABS, kArchive = IDC_ARCHIVE;
constexpr int kInclude = IDC_POST_INCLUDE, kOperation = IDC_POST_OPERATION, kLines = IDC_POST_LINES,
              kText = IDC_POST_TEXT;

// Looks the panel up by its settings tag, so the tests reach it whichever tab is showing.
HWND post_panel(builder& b) { return b.panel(settings::tag_post); }

// The "post" chunk of the SEA Create made.
settings::post_settings sea_post(const std::string& sea, bool& enabled) {
    // Stays default-constructed when the SEA cannot be read, and enabled then keeps whatever the
    // caller passed in; the EXPECT records that failure without stopping the test.
    settings::post_settings post;
    const auto written = read_sea_settings(sea);
    EXPECT_TRUE(written) << sea;
    if (!written)
        return post;
    // Whether the post chunk is switched on is read apart from its fields, so a switched-off chunk
    // still gives the caller a result to check.
    enabled = settings::in_force(written->chunks.post);
    settings::parse_post(written->block, written->chunks.post, post);
    return post;
}

TEST(PostPanel, StartsOffWithTheOneLineField) {
    builder b;
    HWND post = post_panel(b);
    EXPECT_EQ(guidriver::text(post), "Post-Extraction Processing");
    // A new builder has the check box clear and the operation list on its first row, "expanded
    // file", which shows the one-line field and hides the multi-line one.
    EXPECT_FALSE(guidriver::checked(post, kInclude));
    EXPECT_EQ(guidriver::control_text(post, kOperation), "expanded file");
    EXPECT_TRUE(IsWindowVisible(guidriver::control(post, kText)));
    EXPECT_FALSE(IsWindowVisible(guidriver::control(post, kLines)));
    EXPECT_FALSE(guidriver::enabled(post, kOperation)) << "everything after the check box starts disabled";
    ASSERT_TRUE(guidriver::set_check(post, kInclude, true));
    // The enabling follows the check box asynchronously in the builder process, so the test polls
    // rather than reading the state at once.
    EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(post, kOperation); }));
}

TEST(PostPanel, MessagesSwitchAndTheChunkOfTheSelectedOperation) {
    const std::string folder = work_folder("post panel");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    builder b;
    // An archive and an output place are needed first, so that Create gets as far as checking the
    // post panel instead of stopping on the General panel.
    ASSERT_TRUE(b.aim_beside(archive, folder + "\\out"));
    HWND post = post_panel(b);
    ASSERT_TRUE(guidriver::set_check(post, kInclude, true));

    // An empty field: each operation's message, and the panel comes to the
    // front for the creator to correct it.
    const char* messages[] = {"Specify a file to execute.", "Specify a command.", "Specify command lines."};
    // Rows 0, 1 and 2 pair in order with the three messages above, so row 1 must say "Specify a
    // command.".
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(guidriver::select_row(post, kOperation, row));
        // Showing tab 0 before each Create hides the post panel, so the visibility wait below
        // proves the failed Create brought it back to the front.
        ASSERT_TRUE(guidriver::select_tab(GetDlgItem(b.main(), kTabs), 0));
        b.click_create();
        const box shown = answer_box(b.pid());
        EXPECT_EQ(shown.caption, failed_caption) << row;
        EXPECT_EQ(shown.text, messages[row]) << row;
        EXPECT_TRUE(guidriver::wait_until([&] { return IsWindowVisible(post) != FALSE; })) << row;
        // Each failure must leave the SEA path absent, since the later Creates and sea_post read
        // that same file.
        EXPECT_FALSE(exists(folder + "\\data.exe")) << "nothing is written";
    }

    // Each field keeps its text across the switch; the shown one is written.
    ASSERT_TRUE(guidriver::select_row(post, kOperation, 1));
    // Rows 1 and 2 use different fields, so this text and the lines below are kept apart;
    // switching back to row 1 must find it unchanged.
    guidriver::set_control_text(post, kText, "setup.exe /quiet");
    ASSERT_TRUE(guidriver::select_row(post, kOperation, 2));
    EXPECT_TRUE(IsWindowVisible(guidriver::control(post, kLines)));
    EXPECT_FALSE(IsWindowVisible(guidriver::control(post, kText)));
    guidriver::set_control_text(post, kLines, "copy a b\r\ndel a\r\necho done");
    ASSERT_TRUE(guidriver::select_row(post, kOperation, 1));
    EXPECT_EQ(guidriver::control_text(post, kText), "setup.exe /quiet");
    b.click_create();
    EXPECT_EQ(answer_box(b.pid()).caption, created_caption);
    // Starts false so that only a chunk read as in force can turn it true.
    bool enabled = false;
    // Only the field of the selected row, here the one-line text, is written, although the lines
    // field holds text too.
    settings::post_settings written = sea_post(folder + "\\data.exe", enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(written.operation, settings::run_command);
    EXPECT_EQ(written.command_text, "setup.exe /quiet");

    ASSERT_TRUE(guidriver::select_row(post, kOperation, 2));
    EXPECT_EQ(guidriver::control_text(post, kLines), "copy a b\r\ndel a\r\necho done");
    b.click_create();
    EXPECT_EQ(answer_box(b.pid()).caption, created_caption);
    // The same SEA path is written over by this second Create and read again.
    written = sea_post(folder + "\\data.exe", enabled);
    EXPECT_EQ(written.operation, settings::run_commands);
    const std::string lines = "copy a b\r\ndel a\r\necho done";
    // The 8 + 2 + 5 + 2 + 9 characters make 26 bytes, and the pushed zero makes the 27 that the
    // chunk must hold.
    std::vector<std::uint8_t> expected(lines.begin(), lines.end());
    expected.push_back(0);
    EXPECT_EQ(written.command_lines, expected) << "the three lines, CR LF between them, and one zero byte";

    // Switched off: the single byte 0.
    ASSERT_TRUE(guidriver::set_check(post, kInclude, false));
    b.click_create();
    EXPECT_EQ(answer_box(b.pid()).caption, created_caption);
    // Only the in-force flag matters here, so the parsed settings are thrown away.
    sea_post(folder + "\\data.exe", enabled);
    EXPECT_FALSE(enabled);
}

TEST(PostPanel, TheArrowKeysStepThroughTheOperations) {
    builder b;
    HWND post = post_panel(b);
    ASSERT_TRUE(guidriver::set_check(post, kInclude, true));
    HWND list = guidriver::control(post, kOperation);
    HWND text = guidriver::control(post, kText), lines = guidriver::control(post, kLines);
    // The keys are real keystrokes, so they reach the list only when the builder's window is in
    // front and the list has the focus.
    ASSERT_TRUE(guidriver::bring_to_front(b.main()));
    ASSERT_TRUE(b.focus(list));

    // Real keys in the closed list: each one switches the field and the
    // list keeps the focus for the next.
    const struct {
        WORD key;
        int row;
    } steps[] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_UP, 1}, {VK_DOWN, 2}};
    for (const auto& step : steps) {
        guidriver::press_key(step.key);
        ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::selected_row(post, kOperation) == step.row; }))
            << "the key reached the list: row " << step.row;
        // Row 2 shows the multi-line field; rows 0 and 1 share the one-line field.
        EXPECT_TRUE(guidriver::wait_until([&] { return IsWindowVisible(step.row == 2 ? lines : text) != FALSE; }))
            << step.row;
        EXPECT_FALSE(IsWindowVisible(step.row == 2 ? text : lines)) << step.row;
        EXPECT_EQ(guidriver::focus_of(list), list) << "the list keeps the focus, row " << step.row;
    }
    EXPECT_EQ(guidriver::control_text(post, kOperation), "commands");

    // A choice settled in the open list gives its field the focus, as a
    // mouse choice does: F4 opens it, Up moves, Enter takes the row.
    guidriver::press_key(VK_F4);
    // Up is pressed only once the list is open, so it moves the highlight in the open list and not
    // the selection of a closed one.
    ASSERT_TRUE(guidriver::wait_until([&] { return SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0) != FALSE; }));
    guidriver::press_key(VK_UP);
    guidriver::press_key(VK_RETURN);
    // Up from row 2 settles on row 1, whose field is the one-line text, and the focus should move
    // there.
    EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::focus_of(list) == text; })) << "the one-line field";
    EXPECT_EQ(guidriver::selected_row(post, kOperation), 1);
    EXPECT_FALSE(IsWindowVisible(lines));
}

TEST(PostPanel, AProfileFillsTheFieldOfItsOperation) {
    const std::string lines = "first line\r\nsecond line";
    // The profile puts a text block under the "commands" operation, which must land in the lines
    // field.
    write_profile("Post Lines", {"Tolvex Profile, 1.0.0", "PANEL_ID=post", "INCLUDE_POST=CHECKED",
                                 "POST_OPERATION=commands", "POST_TEXT_START", lines, "POST_TEXT_END", "PANEL_END"});
    builder b("-profile \"Post Lines\"");
    HWND post = post_panel(b);
    EXPECT_TRUE(guidriver::checked(post, kInclude));
    EXPECT_TRUE(guidriver::enabled(post, kOperation));
    EXPECT_EQ(guidriver::control_text(post, kOperation), "commands");
    EXPECT_TRUE(IsWindowVisible(guidriver::control(post, kLines)));
    EXPECT_EQ(guidriver::control_text(post, kLines), lines);
    // The one-line field gets nothing from the block, since the block follows the operation named
    // just before it.
    EXPECT_EQ(guidriver::control_text(post, kText), "") << "the block went to the field of its operation";

    // Saved again: the same keys and the shown field's text as a block.
    ASSERT_TRUE(guidriver::choose_menu_item(b.main(), IDM_SAVE_PROFILE));
    HWND save = guidriver::wait_window(b.pid(), "Save Varrow Self-Extracting Profile", "#32770");
    ASSERT_TRUE(save);
    guidriver::set_control_text(save, kArchive, "Post Saved");
    ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(save, IDOK); }));
    ASSERT_TRUE(guidriver::click(save, IDOK));
    // The builder creates the file, then writes it: wait for the section.
    const std::string section = profile_text({"PANEL_ID=post", "INCLUDE_POST=CHECKED", "POST_OPERATION=commands",
                                              "POST_TEXT_START", lines, "POST_TEXT_END", "PANEL_END"});
    const std::string saved_path = profile_folder() + "\\Post Saved.txt";
    EXPECT_TRUE(guidriver::wait_until([&] { return read_file(saved_path).find(section) != std::string::npos; }))
        << read_file(saved_path);
}

}  // namespace
