// The Notification Dialog panel as a creator meets it: its initial state,
// the check box that enables what follows, the minimum-size messages, the
// 32-character button labels, formatting that reaches the SEA as Rich Text
// Format without LF bytes, Preview showing what the SEA shows, and its
// profile keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "builder/resources/resource.h"
#include "settings/chunks.h"
#include "tests/builder/builder_harness.h"
#include "ui/rich_text_resources.h"

namespace {

using namespace harness;

// The General panel's controls. kArchive is also the id of the name field in the save-profile
// dialog.
constexpr int kArchive = IDC_ARCHIVE, kExpansionPath = IDC_EXPANSION_PATH, kTarget = IDC_SEA_TARGET,
              kAllowRecipient = IDC_ALLOW_RECIPIENT_PATH, kCreatePath = IDC_CREATE_PATH;
// The Notification Dialog panel's controls. kProceed and kCancel are combo boxes with rows and an
// edit field that can be typed into.
constexpr int kMessage = IDC_NOTIFY_MESSAGE, kInclude = IDC_NOTIFY_INCLUDE, kProceed = IDC_NOTIFY_PROCEED,
              kTitle = IDC_NOTIFY_TITLE, kWidth = IDC_NOTIFY_WIDTH, kHeight = IDC_NOTIFY_HEIGHT,
              kConfirm = IDC_NOTIFY_CONFIRM, kPreview = IDC_NOTIFY_PREVIEW, kCancel = IDC_NOTIFY_CANCEL,
              kFaces = IDC_NOTIFY_FACE, kSizes = IDC_NOTIFY_SIZE, kBold = IDC_STYLE_BOLD, kItalic = IDC_STYLE_ITALIC,
              kUnderline = IDC_STYLE_UNDERLINE;
// The message a fresh builder shows in the editor.
constexpr const char* kInitialMessage =
    "Enter any information you want to relay, including instructions, credits, notices, contact and/or "
    "copyright information.";

// The panel is found by the tag of the chunk it writes.
HWND notification_panel(builder& b) { return b.panel(settings::tag_ndlg); }

int rows(HWND panel, int id) { return int(SendDlgItemMessageA(panel, id, CB_GETCOUNT, 0, 0)); }

// A row's text, read as the list shows it when the row is chosen (row texts
// themselves do not cross processes); the first row is chosen again after.
std::string row_text(HWND panel, int id, int row) {
    // Any row chosen beforehand is lost, so callers read row texts before choosing the row they
    // want kept.
    EXPECT_TRUE(guidriver::select_row(panel, id, row)) << id;
    const std::string text = guidriver::control_text(panel, id);
    EXPECT_TRUE(guidriver::select_row(panel, id, 0));
    return text;
}

// Every byte of the blob, NULs included, which is how a trailing NUL in plain_text can be checked.
std::string as_text(const settings::blob& blob) { return {blob.begin(), blob.end()}; }

// The "ndlg" chunk of a SEA: whether it is in force, its length and record.
struct written_notice {
    bool enabled = false;
    // A notice that is off is written as one byte.
    std::uint32_t length = 0;
    settings::notification_settings notice;
};

// Reads the whole SEA, finds its settings block in memory, walks the chunk directory and parses
// the ndlg chunk. With no block, the expectation fails and the default record comes back: off,
// length 0.
written_notice sea_notice(const std::string& sea) {
    written_notice out;
    const std::string bytes = read_file(sea);
    settings::memory_source source(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const auto block = settings::read_block(source);
    EXPECT_TRUE(block) << sea;
    if (!block)
        return out;
    const settings::chunk_directory chunks = settings::walk_chunks(*block);
    out.enabled = settings::in_force(chunks.ndlg);
    out.length = chunks.ndlg.length;
    settings::parse_notification(*block, chunks.ndlg, out.notice);
    return out;
}

// A builder with an archive in a fresh folder, the SEA going beside it and
// extracting into folder\out without asking.
struct prepared {
    // Members are initialised in declaration order, so folder exists before sea is built from it,
    // and both exist before the builder starts.
    std::string folder = work_folder("notification panel");
    std::string sea = folder + "\\data.exe";
    builder b;
    HWND panel = nullptr;

    prepared() {
        const std::string archive = folder + "\\data.zip";
        EXPECT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
        HWND general = b.general();
        b.set_archive(archive);
        // Row 2 of the target list puts the SEA beside the archive, so sea is folder\data.exe.
        EXPECT_TRUE(guidriver::select_row(general, kTarget, 2));  // beside the archive
        guidriver::set_control_text(general, kExpansionPath, folder + "\\out");
        // Not letting the recipient choose the path lets the SEA extract into folder\out without a
        // question.
        EXPECT_TRUE(guidriver::set_check(general, kAllowRecipient, false));
        EXPECT_TRUE(guidriver::set_check(general, kCreatePath, true));
        panel = notification_panel(b);
    }
    written_notice create() {
        // Removing the old SEA first means the file read below is the one this click made.
        DeleteFileA(sea.c_str());
        b.click_create();
        // The file is read only after the builder shows its box with created_caption.
        EXPECT_EQ(answer_box(b.pid()).caption, created_caption);
        return sea_notice(sea);
    }
};

// The notification dialog of a process: its texts and client size.
struct shown_notice {
    HWND window = nullptr;
    std::string caption, proceed, cancel, confirm, message;
    RECT client{};
};

shown_notice wait_notice(DWORD pid, const std::string& title) {
    shown_notice shown;
    // Waits for a dialog of class #32770 with this title in the given process; with none, the
    // result is left empty and callers check window.
    shown.window = guidriver::wait_window(pid, title, "#32770");
    if (!shown.window)
        return shown;
    shown.caption = guidriver::text(shown.window);
    shown.proceed = guidriver::control_text(shown.window, IDOK);
    shown.cancel = guidriver::control_text(shown.window, IDCANCEL);
    // A Static with text is the confirm line; any child that is neither a Static nor a Button is
    // the message control, a rich edit or an edit. With several such children, the last one wins.
    for (HWND child : guidriver::children(shown.window)) {
        const std::string name = guidriver::class_of(child);
        if (name == "Static" && !guidriver::text(child).empty())
            shown.confirm = guidriver::text(child);
        else if (name != "Static" && name != "Button")
            shown.message = guidriver::text(child);
    }
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    GetClientRect(shown.window, &shown.client);
    return shown;
}

TEST(NotificationPanel, StartsOffWithItsDefaults) {
    builder b;
    HWND panel = notification_panel(b);
    EXPECT_EQ(guidriver::text(panel), "Notification Dialog");
    EXPECT_FALSE(guidriver::checked(panel, kInclude));
    EXPECT_EQ(guidriver::class_of(guidriver::control(panel, kMessage)), "RICHEDIT");
    EXPECT_EQ(guidriver::control_text(panel, kMessage), kInitialMessage);
    EXPECT_GT(rows(panel, kFaces), 0) << "the ANSI font families";
    // Eleven sizes, from "8" in the first row to "24" in the last.
    ASSERT_EQ(rows(panel, kSizes), 11);
    EXPECT_EQ(guidriver::control_text(panel, kTitle), "Please read the following before extracting!");
    EXPECT_EQ(guidriver::control_text(panel, kConfirm), "Click OK to proceed with extraction.");
    // Three proceed labels, "OK" first and "Proceed" third; two cancel labels, "Cancel" and
    // "Disagree".
    ASSERT_EQ(rows(panel, kProceed), 3);
    EXPECT_EQ(guidriver::control_text(panel, kProceed), "OK");
    ASSERT_EQ(rows(panel, kCancel), 2);
    EXPECT_EQ(guidriver::control_text(panel, kCancel), "Cancel");
    EXPECT_EQ(guidriver::control_text(panel, kWidth), "500");
    EXPECT_EQ(guidriver::control_text(panel, kHeight), "300");

    // The check box enables and disables everything after it, the editor's
    // style buttons too.
    const int following[] = {kFaces, kSizes, kBold, kItalic, kUnderline, kMessage, kTitle, kConfirm,
                             kProceed, kCancel, kWidth, kHeight, kPreview};
    // Every following control is disabled before the check box is set.
    for (int id : following)
        EXPECT_FALSE(guidriver::enabled(panel, id)) << id;
    ASSERT_TRUE(guidriver::set_check(panel, kInclude, true));
    for (int id : following)
        EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(panel, id); })) << id;
    EXPECT_EQ(row_text(panel, kSizes, 0), "8");
    EXPECT_EQ(row_text(panel, kSizes, 10), "24");
    EXPECT_EQ(row_text(panel, kProceed, 2), "Proceed");
    EXPECT_EQ(row_text(panel, kCancel, 1), "Disagree");
    ASSERT_TRUE(guidriver::set_check(panel, kInclude, false));
    for (int id : following)
        EXPECT_TRUE(guidriver::wait_until([&] { return !guidriver::enabled(panel, id); })) << id;
}

TEST(NotificationPanel, LeavingASizeFieldBelowItsMinimumShowsIt) {
    builder b;
    HWND panel = notification_panel(b);
    ASSERT_TRUE(guidriver::set_check(panel, kInclude, true));
    const struct {
        const char* reason;
        int field;
        const char* value;
        const char* message;  // empty: none
    } cases[] = {
        {"width 399", kWidth, "399", "Minimum width allowed is 400"},
        {"width 400 is enough", kWidth, "400", ""},
        {"an empty height reads as 0", kHeight, "", "Minimum height allowed is 200"},
        {"height 200 is enough", kHeight, "200", ""},
    };
    // Each row sets the field's text, then takes the focus away, and expects either no box or a
    // box naming the minimum.
    for (const auto& c : cases) {
        HWND field = guidriver::control(panel, c.field);
        guidriver::set_text(field, c.value);
        if (!*c.message) {
            // The field loses the focus; sent, so that the builder is done
            // with it when the send returns.
            EXPECT_TRUE(guidriver::handled(field, WM_KILLFOCUS)) << c.reason;
            EXPECT_TRUE(no_box(b.pid())) << c.reason;
            continue;
        }
        // Posted rather than sent: handling it shows a message box, and a send would not return
        // until that box closed.
        PostMessageA(field, WM_KILLFOCUS, 0, 0);  // the field loses the focus
        const box shown = answer_box(b.pid());
        EXPECT_EQ(shown.caption, "Text Dialog Notice") << c.reason;
        EXPECT_EQ(shown.text, c.message) << c.reason;
        // The field gets the focus back, its text selected.
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        EXPECT_TRUE(guidriver::wait_until([&] {
            return GetGUIThreadInfo(GetWindowThreadProcessId(b.main(), nullptr), &thread) && thread.hwndFocus == field;
        })) << c.reason;
    }
}

TEST(NotificationPanel, ButtonLabelsTakeAtMost32Characters) {
    builder b;
    HWND panel = notification_panel(b);
    ASSERT_TRUE(guidriver::set_check(panel, kInclude, true));
    for (int id : {kProceed, kCancel}) {
        // The edit field inside the combo box is where labels are typed.
        HWND edit = FindWindowExA(guidriver::control(panel, id), nullptr, "Edit", nullptr);
        ASSERT_TRUE(edit) << id;
        guidriver::set_text(edit, "");
        // Sent: each has been handled when its send returns.
        for (int i = 0; i < 33; ++i)
            ASSERT_TRUE(guidriver::handled(edit, WM_CHAR, 'a' + i % 26)) << i;
        EXPECT_TRUE(no_box(b.pid()));
        const std::string typed = "abcdefghijklmnopqrstuvwxyzabcdef";  // 32 of the 33
        EXPECT_EQ(guidriver::text(edit), typed) << "the 33rd character is not taken";
    }
}

TEST(NotificationPanel, FormattedNoticeReachesTheSeaAndItsRecipient) {
    prepared p;
    HWND panel = p.panel;
    // Off: the single byte 0.
    written_notice written = p.create();
    EXPECT_FALSE(written.enabled);
    EXPECT_EQ(written.length, 1u);

    ASSERT_TRUE(guidriver::set_check(panel, kInclude, true));
    HWND editor = guidriver::control(panel, kMessage);
    guidriver::set_text(editor, "Welcome aboard\r\nSecond line\r\nThird line");
    // The first seven characters are selected, so bold and underline apply to "Welcome" only.
    SendMessageA(editor, EM_SETSEL, 0, 7);  // "Welcome"
    ASSERT_TRUE(guidriver::click(panel, kBold));
    ASSERT_TRUE(guidriver::click(panel, kUnderline));
    guidriver::set_control_text(panel, kTitle, "Read me");
    guidriver::set_control_text(panel, kConfirm, "Install the files now?");
    guidriver::set_control_text(panel, kProceed, "Yes, install");
    // Row 1 of the cancel labels is "Disagree".
    ASSERT_TRUE(guidriver::select_row(panel, kCancel, 1));
    guidriver::set_control_text(panel, kWidth, "450");
    guidriver::set_control_text(panel, kHeight, "260");
    // Row 4 of the sizes is 12 points. Rich Text Format counts size in half points, so the rich
    // text must hold \fs24.
    ASSERT_TRUE(guidriver::select_row(panel, kSizes, 4));  // 12 points, for the selection

    written = p.create();
    ASSERT_TRUE(written.enabled);
    const settings::notification_settings& n = written.notice;
    EXPECT_EQ(n.width, 450u);
    EXPECT_EQ(n.height, 260u);
    EXPECT_EQ(n.title, "Read me");
    EXPECT_EQ(n.confirm_text, "Install the files now?");
    EXPECT_EQ(n.proceed_text, "Yes, install") << "typed freely";
    EXPECT_EQ(n.cancel_text, "Disagree");
    // The face written is whatever the face list shows.
    EXPECT_EQ(n.font_name, guidriver::control_text(panel, kFaces));
    EXPECT_EQ(n.font_size, 12);
    const std::string rich = as_text(n.rich_text);
    EXPECT_EQ(rich.rfind("{\\rtf1", 0), 0u) << rich;
    EXPECT_EQ(rich.find('\n'), std::string::npos) << "no LF byte";
    EXPECT_NE(rich.find("\\b"), std::string::npos) << rich;
    EXPECT_NE(rich.find("\\ul"), std::string::npos) << rich;
    EXPECT_NE(rich.find("\\fs24"), std::string::npos) << "12 points: " << rich;
    const std::string plain = as_text(n.plain_text);
    EXPECT_EQ(plain.find('\n'), std::string::npos);
    // The CR LF pairs set into the editor come back in the plain text as single CRs.
    EXPECT_EQ(plain.rfind("Welcome aboard\rSecond line\rThird line", 0), 0u) << plain;

    // Preview shows what the recipient sees.
    ASSERT_TRUE(guidriver::click(panel, kPreview));
    // The preview is owned by the main window, which stays disabled until the preview is closed.
    const shown_notice preview = wait_notice(p.b.pid(), "Read me");
    ASSERT_TRUE(preview.window);
    EXPECT_EQ(GetWindow(preview.window, GW_OWNER), p.b.main());
    EXPECT_FALSE(IsWindowEnabled(p.b.main())) << "modal over the main window";
    ASSERT_TRUE(guidriver::click(preview.window, IDCANCEL));
    EXPECT_TRUE(guidriver::wait_gone(preview.window));
    EXPECT_TRUE(guidriver::wait_until([&] { return IsWindowEnabled(p.b.main()) != FALSE; }));

    // Running the SEA as a recipient would: its dialog is compared field by field with the
    // preview, and its client size with the size set on the panel.
    guidriver::process recipient(harness::quoted(p.sea));
    const shown_notice seen = wait_notice(recipient.id(), "Read me");
    ASSERT_TRUE(seen.window);
    EXPECT_EQ(seen.caption, preview.caption);
    EXPECT_EQ(seen.proceed, "Yes, install");
    EXPECT_EQ(seen.proceed, preview.proceed);
    EXPECT_EQ(seen.cancel, preview.cancel);
    EXPECT_EQ(seen.confirm, preview.confirm);
    EXPECT_EQ(seen.message, preview.message);
    EXPECT_EQ(seen.message.substr(0, 14), "Welcome aboard");
    EXPECT_EQ(seen.client.right, 450);
    EXPECT_EQ(seen.client.bottom, 260);
    EXPECT_EQ(preview.client.right, 450);
    EXPECT_EQ(preview.client.bottom, 260);
    // The out folder stays empty while the dialog waits, and fills only after OK.
    EXPECT_TRUE(matching(p.folder + "\\out", "*").empty()) << "nothing extracted before the recipient chose";
    ASSERT_TRUE(guidriver::click(seen.window, IDOK));
    EXPECT_EQ(recipient.wait_exit(), 0u);
    EXPECT_FALSE(matching(p.folder + "\\out", "*").empty()) << "extracted after proceeding";
}

// Saves the builder's settings as a profile of this name; the profile's
// Notification Dialog section, up to its end marker.
std::string save_notice_section(builder& b, const std::string& name) {
    EXPECT_TRUE(guidriver::choose_menu_item(b.main(), IDM_SAVE_PROFILE));
    // The save dialog's name field has the id kArchive; OK is clicked only once typing the name
    // has enabled it.
    HWND save = guidriver::wait_window(b.pid(), "Save Varrow Self-Extracting Profile", "#32770");
    EXPECT_TRUE(save);
    if (!save)
        return "";
    guidriver::set_control_text(save, kArchive, name);
    EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(save, IDOK); }));
    EXPECT_TRUE(guidriver::click(save, IDOK));
    // The builder creates the file, then writes it: wait for the last section.
    const std::string path = profile_folder() + "\\" + name + ".txt";
    // The file is read again until the post panel's marker shows, then read once more whole.
    EXPECT_TRUE(guidriver::wait_until([&] { return read_file(path).find("PANEL_ID=post") != std::string::npos; }));
    const std::string saved = read_file(path);
    const std::size_t start = saved.find("PANEL_ID=ndlg");
    const std::size_t end = saved.find("PANEL_END", start);
    // From PANEL_ID=ndlg up to just before its PANEL_END; empty if either marker is not found.
    return start == std::string::npos || end == std::string::npos ? "" : saved.substr(start, end - start);
}

TEST(NotificationPanel, TheProfileRoundTripsThePanel) {
    std::string section;
    {
        // The builder of the first half closes at the end of this block, before a fresh one loads
        // the saved profile.
        prepared p;
        HWND panel = p.panel;
        ASSERT_TRUE(guidriver::set_check(panel, kInclude, true));
        HWND editor = guidriver::control(panel, kMessage);
        guidriver::set_text(editor, "Bold start\r\nplain end");
        SendMessageA(editor, EM_SETSEL, 0, 4);
        ASSERT_TRUE(guidriver::click(panel, kBold));
        guidriver::set_control_text(panel, kTitle, "Profile title");
        guidriver::set_control_text(panel, kProceed, "Agree");
        guidriver::set_control_text(panel, kHeight, "333");
        section = save_notice_section(p.b, "Notice Saved");
        // The section must start with exactly these lines, the rich text right after the start
        // marker.
        EXPECT_EQ(section.rfind("PANEL_ID=ndlg\r\nINCLUDE_NOTIFICATION=CHECKED\r\nNOTIFICATION_MESSAGE_START\r\n{\\rtf1", 0),
                  0u)
            << section;
        // The first LF after {\rtf1 must be the one of the CR LF before the end marker, so the
        // rich text itself contains none.
        EXPECT_EQ(section.find('\n', section.find("{\\rtf1")), section.find("\r\nNOTIFICATION_MESSAGE_END") + 1)
            << "the text has no LF of its own";
        EXPECT_NE(section.find("\\b"), std::string::npos) << section;
        // The remaining keys must follow one another in this order and form. Width and cancel keep
        // their defaults, and the height key is spelt with a space.
        const std::string keys = profile_text({"NOTIFICATION_MESSAGE_END", "NOTIFICATION_TITLE=Profile title",
                                               "NOTIFICATION_CONFIRM_TEXT=Click OK to proceed with extraction.",
                                               "NOTIFICATION_PROCEED_TEXT=Agree", "NOTIFICATION_CANCEL_TEXT=Cancel",
                                               "NOTIFICATION_WIDTH=500", "NOTIFICATION HEIGHT=333"});
        EXPECT_NE(section.find(keys), std::string::npos) << section;
    }
    // Loaded into a fresh builder: the same settings, the formatting kept.
    builder b("-profile \"Notice Saved\"");
    HWND panel = notification_panel(b);
    EXPECT_TRUE(guidriver::checked(panel, kInclude));
    EXPECT_TRUE(guidriver::enabled(panel, kTitle));
    EXPECT_EQ(guidriver::control_text(panel, kMessage), "Bold start\r\nplain end");
    EXPECT_EQ(guidriver::control_text(panel, kTitle), "Profile title");
    EXPECT_EQ(guidriver::control_text(panel, kProceed), "Agree");
    EXPECT_EQ(guidriver::control_text(panel, kHeight), "333");
    // Saving the loaded settings must give the same section again, formatting included.
    EXPECT_EQ(save_notice_section(b, "Notice Again"), section) << "saved again: the same section";

    // A key spelt with an underscore is no key: its value is ignored.
    write_profile("Notice Underscore", {"Tolvex Profile, 1.0.0", "PANEL_ID=ndlg", "INCLUDE_NOTIFICATION=UNCHECKED",
                                        "NOTIFICATION_HEIGHT=250", "NOTIFICATION_WIDTH=640", "PANEL_END"});
    builder other("-profile \"Notice Underscore\"");
    HWND other_panel = notification_panel(other);
    // The width key is read, but the height written with an underscore is not, so the height stays
    // at its default of 300; the notice is off, so the title stays disabled.
    EXPECT_EQ(guidriver::control_text(other_panel, kWidth), "640");
    EXPECT_EQ(guidriver::control_text(other_panel, kHeight), "300");
    EXPECT_FALSE(guidriver::enabled(other_panel, kTitle));
}

TEST(NotificationPanel, WithoutTheRichEditLibraryTheMessageIsPlainText) {
    // Only for this scope tolvex.exe cannot load riched32; the panel then falls back to a plain
    // Edit with no style buttons.
    const guidriver::library_left_out no_rich_edit("tolvex.exe", "riched32");
    prepared p;
    HWND panel = p.panel;
    EXPECT_EQ(guidriver::class_of(guidriver::control(panel, kMessage)), "Edit");
    EXPECT_FALSE(guidriver::control(panel, kBold)) << "no style buttons";
    ASSERT_TRUE(guidriver::set_check(panel, kInclude, true));
    guidriver::set_control_text(panel, kMessage, "Plain notice\r\nline two");
    const written_notice written = p.create();
    ASSERT_TRUE(written.enabled);
    EXPECT_TRUE(written.notice.rich_text.empty()) << "no rich text";
    // With no rich edit, no rich text is written; the plain text is the field's text with its CR
    // LF kept, plus one NUL.
    EXPECT_EQ(as_text(written.notice.plain_text), std::string("Plain notice\r\nline two") + std::string(1, '\0'))
        << "the field's text and its NUL";
}

TEST(NotificationPanel, TheEditMenuByKeyboard) {
    builder b;
    HWND panel = notification_panel(b);
    ASSERT_TRUE(guidriver::set_check(panel, kInclude, true));
    HWND editor = guidriver::control(panel, kMessage);
    guidriver::set_text(editor, "Some notice");
    ASSERT_TRUE(guidriver::bring_to_front(b.main()));
    ASSERT_TRUE(b.focus(editor));
    guidriver::press_key(VK_END);  // nothing selected: Select All is offered

    // Shift+F10 opens the editor's menu; Up wraps to its last entry.
    guidriver::press_key(VK_F10, true);
    HWND menu = guidriver::wait_window(b.pid(), "", "#32768");
    ASSERT_TRUE(menu) << "the menu opens";
    guidriver::press_key(VK_UP);
    guidriver::press_key(VK_RETURN);
    EXPECT_TRUE(guidriver::wait_gone(menu));
    // Select All took everything only if the typed text replaced the whole of "Some notice".
    guidriver::type_text("New");
    EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::text(editor) == "New"; }))
        << "Select All took everything: " << guidriver::text(editor);
}

TEST(NotificationPanel, WithoutTheRichEditLibraryTheChosenFaceStays) {
    const guidriver::library_left_out no_rich_edit("tolvex.exe", "riched32");
    prepared p;
    HWND panel = p.panel;
    ASSERT_TRUE(guidriver::set_check(panel, kInclude, true));
    // At least two faces are needed, so that choosing the last one differs from the first.
    ASSERT_GT(rows(panel, kFaces), 1);
    const std::string first_face = row_text(panel, kFaces, 0);
    ASSERT_TRUE(guidriver::select_row(panel, kFaces, rows(panel, kFaces) - 1));
    const std::string face = guidriver::control_text(panel, kFaces);
    ASSERT_NE(face, first_face);

    // The creator types in the field, then chooses a size: the face stays.
    HWND field = guidriver::control(panel, kMessage);
    ASSERT_TRUE(guidriver::bring_to_front(p.b.main()));
    ASSERT_TRUE(p.b.focus(field));
    guidriver::type_text("Plain notice");
    ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::text(field) == "Plain notice"; }));
    EXPECT_EQ(guidriver::control_text(panel, kFaces), face) << "typing left the face list alone";
    ASSERT_TRUE(guidriver::select_row(panel, kSizes, 4));  // 12 points
    // The end of a click in the field is posted; the face list must still show the chosen face
    // after it and after more typing.
    PostMessageA(field, WM_LBUTTONUP, 0, 0);               // a click in the field, more keys
    guidriver::press_key(VK_END);
    guidriver::type_text("!");
    ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::text(field) == "Plain notice!"; }));
    EXPECT_EQ(guidriver::control_text(panel, kFaces), face);
    EXPECT_EQ(guidriver::control_text(panel, kSizes), "12");

    const written_notice written = p.create();
    ASSERT_TRUE(written.enabled);
    // The chunk carries the chosen face and size, and the plain text ends with its NUL.
    EXPECT_EQ(written.notice.font_name, face) << "the chosen face, not the list's first";
    EXPECT_EQ(written.notice.font_size, 12);
    EXPECT_EQ(as_text(written.notice.plain_text), std::string("Plain notice!") + std::string(1, '\0'));
}

}  // namespace
