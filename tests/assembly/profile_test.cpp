// A profile read without the builder's windows: the rich-text reader that
// gives a notice its plain text and font, the panels' values as the
// builder's controls would hold them, and Create's checks before each chunk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "assembly/panel_chunks.h"
#include "assembly/profile.h"
#include "assembly/rich_text.h"

namespace {

namespace fs = std::filesystem;

// Builds a profile's text: the header line, then each given line, every one ending in CR LF. An
// empty list gives the header alone, which is what the defaults check uses.
std::string profile(const std::vector<std::string>& lines) {
    std::string text = "Tolvex Profile, 1.0.0\r\n";
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Two font table entries, f0 Arial and f1 Tahoma, serve most cases. The size is in points, half
// the \fs value: \fs28 gives 14, and an unset size gives 12. Only the font set before the first
// character counts, so "Big" fixes Tahoma even though \f0 follows.
TEST(AssemblyRichText, PlainTextAndStartingFont) {
    const std::string table = "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fswiss\\fcharset0 Tahoma;}}";
    struct {
        const char* why;
        std::string rtf;
        std::string plain;
        std::string font;
        int size;
    } cases[] = {
        {"paragraphs end with CR LF; line ends in the source are no text", "{\\rtf1\\ansi " + table + "\r\nOne\\par\r\nTwo\\par\r\n}",
         "One\r\nTwo\r\n", "Arial", 12},
        {"a byte of the ANSI page, and the escaped characters", "{\\rtf1 " + table + "Caf\\'e9 \\{x\\} a\\\\b\\tab c}",
         "Caf\xe9 {x} a\\b\tc", "Arial", 12},
        {"the font and size set before the first character", "{\\rtf1\\deff0" + table + "\\f1\\fs28 Big\\f0\\fs20 small}",
         "Bigsmall", "Tahoma", 14},
        {"the default font when none is named", "{\\rtf1\\deff1" + table + "Text}", "Text", "Tahoma", 12},
        {"colour table, \\* groups and pictures show nothing",
         "{\\rtf1" + table + "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator Writer 1.0;}A{\\pict 0102}B}", "AB",
         "Arial", 12},
        {"\\u is passed over, its ANSI stand-in kept", "{\\rtf1" + table + "\\uc1 x\\u233\\'e9y}", "x\xe9y", "Arial", 12},
        {"a font table entry's \\* part is no part of its name",
         "{\\rtf1{\\fonttbl{\\f0\\fswiss{\\*\\panose 020b0604020202020204}Arial;}}Hi}", "Hi", "Arial", 12},
        {"a group's font ends with the group", "{\\rtf1" + table + "{\\f1 }A}", "A", "Arial", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(assembly::is_rich_text(c.rtf));
        const assembly::rich_text_reading reading = assembly::read_rich_text(c.rtf);
        EXPECT_EQ(reading.plain, c.plain);
        EXPECT_EQ(reading.font_name, c.font);
        EXPECT_EQ(reading.font_size, c.size);
    }
    // Only a version 1 header is taken as rich text.
    EXPECT_FALSE(assembly::is_rich_text("{\\rtf2 no"));
}

// An empty profile gives the builder's starting values.
TEST(AssemblyProfile, ValuesAsTheControlsWouldHoldThem) {
    const assembly::profile_values starting = assembly::read_profile(profile({}));
    EXPECT_EQ(starting.general.target, assembly::sea_target::prompt_for_name);
    EXPECT_TRUE(starting.general.replace);
    EXPECT_EQ(starting.general.expansion_path, "<Recipient's Desktop>");
    EXPECT_EQ(starting.notification.notice.proceed_text, "OK");
    // The notice's plain text ends in a NUL, so the expected string has '\0' appended to the
    // initial message.
    EXPECT_EQ(std::string(starting.notification.notice.plain_text.begin(), starting.notification.notice.plain_text.end()),
              std::string(assembly::initial_notice_message) + '\0');

    // In the post section, the text block comes before POST_OPERATION. It fills the field of the
    // operation still in force when it is read, which is the text field. COMMANDS then sets the
    // operation to 2, and lines stays empty.
    const assembly::profile_values v = assembly::read_profile(profile({
        // A section of no panel is passed over; sections come in any order.
        "PANEL_ID=zzzz", "DIALOG_TITLE=not this", "PANEL_END",
        "PANEL_ID=post", "INCLUDE_POST=CHECKED", "POST_TEXT_START", "first block", "POST_TEXT_END",
        "POST_OPERATION=COMMANDS", "PANEL_END",
        "PANEL_ID=prop", "SEA_TARGET=place created sea on my desktop", "REPLACE_EXISTING_SEA=maybe",
        "DIALOG_TITLE=Title", "PANEL_END",
        "PANEL_ID=ndlg", "NOTIFICATION_PROCEED_TEXT=agree", "NOTIFICATION_CANCEL_TEXT=Not now",
        "NOTIFICATION_WIDTH=-5", "NOTIFICATION HEIGHT=abc", "NOTIFICATION_MESSAGE_START", "Plain", "NOTIFICATION_MESSAGE_END",
        "PANEL_END",
        "PANEL_ID=emal", "EMAIL_REQUEST_REQUIRED=Nobody", "EMAIL_BEFORE_AFTER=AFTER", "EMAIL_TO=<7><A><a@x>",
        "EMAIL_TO=<2><B><b@x>", "PANEL_END",
    }));
    // A list takes a row ignoring case, and keeps its row for an unknown text.
    EXPECT_EQ(v.general.target, assembly::sea_target::desktop);
    // "Nobody" matches no row, so request_row keeps 0. "AFTER" matches row 1, ignoring case.
    EXPECT_EQ(v.email.request_row, 0);
    EXPECT_EQ(v.email.timing_row, 1);
    // A check key whose value is no check value leaves the box unchanged,
    // and the key taken for its value (the title's) is lost, as in the builder.
    EXPECT_TRUE(v.general.replace);
    // REPLACE_EXISTING_SEA=maybe takes the DIALOG_TITLE line as its value. The title therefore
    // keeps its starting text, and replace stays checked.
    EXPECT_EQ(v.general.dialog_title, "Select a folder to recieve the archive expansion...");
    // An editable list takes its row's own text, or the value as typed.
    EXPECT_EQ(v.notification.notice.proceed_text, "Agree");
    EXPECT_EQ(v.notification.notice.cancel_text, "Not now");
    // The width is kept as read, even though it is negative; build_request refuses it later.
    // "NOTIFICATION HEIGHT=abc" is no number, so the height becomes 0.
    EXPECT_EQ(v.notification.width, -5);
    EXPECT_EQ(v.notification.height, 0);
    EXPECT_TRUE(v.notification.notice.rich_text.empty()) << "plain text stays plain";
    // The block filled the field of the operation read before it.
    EXPECT_EQ(v.post.operation, 2);
    EXPECT_EQ(v.post.text, "first block");
    EXPECT_EQ(v.post.lines, "");
    // A type digit out of range is a To recipient.
    ASSERT_EQ(v.email.recipients.size(), 2u);
    // A type digit of 7 is out of range and becomes 0, a To recipient.
    EXPECT_EQ(v.email.recipients[0].kind, 0);
    EXPECT_EQ(v.email.recipients[1].kind, 2);
}

TEST(AssemblyProfile, CreatesChecksRefuseWithThePanelsTexts) {
    const fs::path folder = fs::current_path() / "assembly_scratch" / "profile";
    fs::create_directories(folder);
    const std::string archive = (folder / "a.zip").string();
    std::ofstream(archive) << "PK";
    const std::string not_icon = (folder / "icon.ico").string();
    std::ofstream(not_icon) << "no icon";

    struct {
        const char* why;
        std::vector<std::string> lines;
        std::uint32_t tag;
        std::string text;
        // The field defaults to the panel; only the width and height cases name a control of their
        // own.
        assembly::refusal::field_kind field = assembly::refusal::panel;
    } cases[] = {
        {"an expansion path that is no path", {"PANEL_ID=prop", "EXPANSION_PATH=out", "PANEL_END"},
         settings::tag_prop, "The expansion path is not valid."},
        {"an icon file without a 32x32 32-bit image", {"PANEL_ID=icon", "ICON_FILE=" + not_icon, "PANEL_END"},
         settings::tag_icon, "The icon file " + not_icon + " holds no 32x32 image of 32 bits per pixel"},
        {"a negative notice width", {"PANEL_ID=ndlg", "INCLUDE_NOTIFICATION=CHECKED", "NOTIFICATION_WIDTH=-1", "PANEL_END"},
         settings::tag_ndlg, "Minimum width allowed is 400", assembly::refusal::notice_width},
        {"a notice taller than any screen",
         {"PANEL_ID=ndlg", "INCLUDE_NOTIFICATION=CHECKED", "NOTIFICATION HEIGHT=40000", "PANEL_END"}, settings::tag_ndlg,
         "Maximum height allowed is 32767", assembly::refusal::notice_height},
        {"e-mail without a recipient", {"PANEL_ID=emal", "INCLUDE_EMAIL=CHECKED", "EMAIL_TO=<0><Name><>", "PANEL_END"},
         settings::tag_emal, "E-Mail Recipients required."},
        {"e-mail without a message",
         {"PANEL_ID=emal", "INCLUDE_EMAIL=CHECKED", "EMAIL_TO=<0><><a@x>", "EMAIL_SUBJECT=S", "PANEL_END"},
         settings::tag_emal, "E-Mail Message required."},
        {"command lines missing",
         {"PANEL_ID=post", "INCLUDE_POST=CHECKED", "POST_OPERATION=commands", "PANEL_END"}, settings::tag_post,
         "Specify command lines."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        assembly::profile_values values = assembly::read_profile(profile(c.lines));
        values.general.archive = archive;
        assembly::request request;
        const auto refused =
            assembly::build_request(values, [](const std::string& path) { return path; }, request);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->tag, c.tag);
        // Only a prefix as long as the expected text is compared, so the icon refusal's text may
        // go on past it.
        EXPECT_EQ(refused->reason.text.substr(0, c.text.size()), c.text);
        EXPECT_EQ(refused->reason.field, c.field);
        // A refused profile leaves request.block empty.
        EXPECT_TRUE(request.block.empty());
    }

    // A default profile whose archive is missing is refused with the archive text.
    assembly::profile_values missing;
    missing.general.archive = (folder / "gone.zip").string();
    assembly::request request;
    const auto refused = assembly::build_request(missing, [](const std::string& path) { return path; }, request);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason.text, "Specified archive file not found.");
}

}  // namespace
