// The notice as a recipient meets it: the real stub shows the creator's
// message before it extracts anything, goes on only for the proceed button,
// lays its controls out from the measured sizes of their texts and keeps
// itself inside the screen. Sizes are checked against the same font
// measured here, under the same Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/stub/win32/sea_harness.h"

namespace {

using namespace harness;

// start() finds the dialog by this text as its caption, so notice() must keep it as the title.
constexpr const char* title = "Please read the following before extracting!";

// Copies the text's bytes one for one; no terminating zero is added.
settings::blob bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The 500 by 300 defaults are the client size the layout tests expect: ProceedGoesOnToExtraction
// checks the dialog's client rectangle against exactly these numbers.
settings::notification_settings notice(std::uint32_t width = 500, std::uint32_t height = 300) {
    settings::notification_settings n;
    n.width = width;
    n.height = height;
    n.title = title;
    n.confirm_text = "Click OK to proceed with extraction.";
    n.proceed_text = "OK";
    n.cancel_text = "Cancel";
    n.font_name = "Arial";
    n.font_size = 10;
    n.plain_text = bytes_of("Read me first.");
    return n;
}

// Besides the notice, the block holds general properties that extract into out, an empty icon, and
// disabled email and post-extraction payloads, so the notice is the only thing shown before
// extraction.
seamaker::bytes block_with_notice(const std::string& out, const settings::notification_settings& n) {
    settings::memory_sink sink;
    settings::payload_writer writer(sink);
    // Serialized through a writer into the memory sink, whose bytes become the notice's record in
    // the block.
    EXPECT_TRUE(settings::write_notification(writer, true, n));
    return seamaker::make_block({{settings::tag_prop, seamaker::general_payload(general(out))},
                                 {settings::tag_icon, {}},
                                 {settings::tag_ndlg, sink.bytes()},
                                 {settings::tag_emal, seamaker::disabled_payload()},
                                 {settings::tag_post, seamaker::disabled_payload()}});
}

// A SEA with the notice, started; its destination is folder\out.
struct started_sea {
    // The destination folder, checked for files by nothing_extracted and tree_difference.
    std::string out;
    std::unique_ptr<guidriver::process> program;
    // Null when wait_window found no such dialog; each test asserts on it before using it.
    HWND dialog = nullptr;
};

// The name sets both the work folder and the SEA's file name.
// WithoutTheRichEditLibraryThePlainTextShows passes "plain_notice" so the program matches the
// executable named to library_left_out.
started_sea start(const settings::notification_settings& n, const std::string& name = "notice") {
    started_sea sea;
    const std::string folder = work_folder(name);
    sea.out = folder + "\\out";
    CreateDirectoryA(sea.out.c_str(), nullptr);
    const std::string path = write_sea(folder, name, block_with_notice(sea.out, n), "python_three.zip");
    sea.program = std::make_unique<guidriver::process>(command_for(path));
    // "#32770" is the window class of standard dialogs; the title comes from the same settings the
    // notice was written with.
    sea.dialog = guidriver::wait_window(sea.program->id(), n.title, "#32770");
    return sea;
}

// The "*" pattern counts any file or folder, so even an empty folder made by the extraction makes
// this false.
bool nothing_extracted(const std::string& out) { return guidriver::matching(out, "*").empty(); }

// A child's rectangle in its dialog's client coordinates.
RECT client_box(HWND child) {
    RECT box;
    GetWindowRect(child, &box);
    // The RECT is passed as its two corner POINTs, so both corners go from screen coordinates into
    // the parent's client coordinates in one call.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&box), 2);
    return box;
}

// Children are tried in the order guidriver::children gives them, and each against every class
// name case-insensitively, so the first matching child wins, not the first listed class.
HWND child_of_class(HWND dialog, const std::vector<std::string>& classes) {
    for (HWND child : guidriver::children(dialog))
        for (const std::string& name : classes)
            if (lstrcmpiA(guidriver::class_of(child).c_str(), name.c_str()) == 0)
                return child;
    return nullptr;
}

// The rich-edit class names and plain Edit are all accepted, so the same lookup finds the message
// area whether or not the rich-edit library loaded.
HWND message_area(HWND dialog) { return child_of_class(dialog, {"RICHEDIT", "RichEdit20A", "Edit"}); }

// Static children with empty text are skipped; the first Static with text is taken as the confirm
// text.
HWND confirm_text(HWND dialog) {
    for (HWND child : guidriver::children(dialog))
        if (guidriver::class_of(child) == "Static" && !guidriver::text(child).empty())
            return child;
    return nullptr;
}

// The dialog's font (the system's GUI font) as the test measures it.
struct font_measure {
    // The members are initialized in declaration order, so dc exists before the stock font is
    // selected into it; the destructor restores the old object before releasing the screen DC.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA metrics{};
    font_measure() { GetTextMetricsA(dc, &metrics); }
    ~font_measure() {
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    int width(const std::string& text) const {
        SIZE size{};
        GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
        return size.cx;
    }
    // One line's height without leading; with leading() this gives a multi-line height, e.g. three
    // lines are 3 * line() + 2 * leading().
    int line() const { return metrics.tmAscent + metrics.tmDescent; }
    int leading() const { return metrics.tmInternalLeading + metrics.tmExternalLeading; }
};

TEST(StubNotification, ProceedGoesOnToExtraction) {
    // The proceed button, and Return, which presses the default button.
    for (bool by_key : {false, true}) {
        started_sea sea = start(notice());
        ASSERT_TRUE(sea.dialog) << describe_windows(sea.program->id());
        EXPECT_TRUE(nothing_extracted(sea.out)) << "nothing before the recipient chose";
        RECT client;
        GetClientRect(sea.dialog, &client);
        EXPECT_EQ(client.right, 500);
        EXPECT_EQ(client.bottom, 300);
        EXPECT_EQ(guidriver::control_text(sea.dialog, IDOK), "OK");
        EXPECT_EQ(guidriver::control_text(sea.dialog, IDCANCEL), "Cancel");
        // Return is posted to the OK button itself, which relies on the dialog treating it as a
        // press of the default button.
        if (by_key)
            PostMessageA(GetDlgItem(sea.dialog, IDOK), WM_KEYDOWN, VK_RETURN, 0);
        else
            ASSERT_TRUE(guidriver::click(sea.dialog, IDOK));
        // The run must end without a message box, then the three files of python_three.zip must
        // all be in out.
        ASSERT_TRUE(ended_without_message(*sea.program));
        EXPECT_EQ(tree_difference(fixture("three"), sea.out), "") << (by_key ? "Return" : "click");
    }
}

TEST(StubNotification, CancelEscAndTheCloseBoxStopSilently) {
    const struct {
        const char* reason;
        void (*choose)(HWND dialog);
    } cases[] = {
        {"cancel button", [](HWND dialog) { guidriver::click(dialog, IDCANCEL); }},
        {"Esc", [](HWND dialog) { PostMessageA(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"close box", [](HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& c : cases) {
        started_sea sea = start(notice());
        ASSERT_TRUE(sea.dialog) << c.reason;
        c.choose(sea.dialog);
        EXPECT_TRUE(guidriver::wait_gone(sea.dialog)) << c.reason;
        // No message, no other window: the run just ends.
        bool other_window = false;
        // The flag is sticky: a window other than the dialog, seen at any poll while the program
        // still runs, stays counted after it is gone.
        ASSERT_TRUE(guidriver::wait_until([&] {
            for (HWND window : guidriver::top_windows(sea.program->id()))
                other_window = other_window || window != sea.dialog;
            return !sea.program->running();
        })) << c.reason;
        EXPECT_FALSE(other_window) << c.reason;
        // The program has already stopped running here, so its exit code is read at once.
        EXPECT_EQ(sea.program->wait_exit(0), sea_cancelled) << c.reason;
        EXPECT_TRUE(nothing_extracted(sea.out)) << c.reason;
    }
}

TEST(StubNotification, ButtonsFitTheirLabelsAndTheConfirmTextHugsThem) {
    // A long proceed label and a short confirm text: the proceed button must widen to its label,
    // while the confirm text must take only its own measured width.
    settings::notification_settings n = notice();
    n.proceed_text = "Yes, install everything now";
    n.confirm_text = "Sure?";
    started_sea sea = start(n);
    ASSERT_TRUE(sea.dialog);
    const font_measure font;
    const RECT cancel = client_box(GetDlgItem(sea.dialog, IDCANCEL));
    const RECT proceed = client_box(GetDlgItem(sea.dialog, IDOK));
    const RECT confirm = client_box(confirm_text(sea.dialog));
    // Cancel sits 10 from the right and 6 from the bottom: its right edge is 490, its bottom 294,
    // so its top is 270.
    EXPECT_EQ(cancel.right, 500 - 10);
    EXPECT_EQ(cancel.bottom, 300 - 6);
    EXPECT_EQ(cancel.right - cancel.left, 80) << "a short label keeps the 80 pixels";
    EXPECT_EQ(cancel.bottom - cancel.top, 24);
    EXPECT_EQ(proceed.right, cancel.left - 20);
    // Example: a proceed label measuring 150 pixels gives a button 170 wide, right edge 490 - 80 -
    // 20 = 390, left edge 220, and the confirm text then ends at 214.
    EXPECT_EQ(proceed.right - proceed.left, font.width(n.proceed_text) + 20) << "grown to the left";
    EXPECT_EQ(proceed.top, cancel.top);
    // One line, right next to the proceed button, centred on the row.
    EXPECT_EQ(confirm.right, proceed.left - 6);
    EXPECT_EQ(confirm.right - confirm.left, font.width(n.confirm_text));
    EXPECT_EQ(confirm.bottom - confirm.top, font.line());
    EXPECT_EQ(confirm.top, proceed.top + (24 - font.line()) / 2);
    // The message area fills the rest.
    const RECT message = client_box(message_area(sea.dialog));
    EXPECT_EQ(message.left, 6);
    EXPECT_EQ(message.top, 6);
    EXPECT_EQ(message.right, 500 - 6);
    // The higher of the two tops bounds the area, so a confirm text taller than the buttons
    // shortens the message area.
    EXPECT_EQ(message.bottom, std::min(proceed.top, confirm.top) - 6);
    guidriver::click(sea.dialog, IDCANCEL);
    EXPECT_TRUE(ended_with(*sea.program, sea_cancelled));
}

TEST(StubNotification, AThreeLineConfirmTextMovesTheRowUp) {
    const font_measure font;
    // Three words, each fitting the text's room alone, no two on one line:
    // the room is 6 to the proceed button's left edge less 6 (400 wide: 204).
    const int room = 400 - 10 - 80 - 20 - 80 - 6 - 6;
    std::string word = "W";
    // The word grows while one more W keeps it at most two thirds of the room (132 of 198), so it
    // fits alone on a line; the next assertion checks that two words and a space do not.
    while (font.width(word + "W") <= room * 2 / 3)
        word += "W";
    ASSERT_GT(2 * font.width(word) + font.width(" "), room);
    settings::notification_settings n = notice(400, 300);
    n.confirm_text = word + " " + word + " " + word;
    started_sea sea = start(n);
    ASSERT_TRUE(sea.dialog);
    const RECT cancel = client_box(GetDlgItem(sea.dialog, IDCANCEL));
    const RECT proceed = client_box(GetDlgItem(sea.dialog, IDOK));
    const RECT confirm = client_box(confirm_text(sea.dialog));
    const int height = 3 * font.line() + 2 * font.leading();
    EXPECT_EQ(confirm.bottom - confirm.top, height);
    EXPECT_EQ(confirm.left, 6) << "more than one line keeps the whole width";
    EXPECT_EQ(confirm.right, proceed.left - 6);
    // Centred on the row, then the row moved up until the text ends with it.
    const int centred_top = (300 - 6 - 24) + (24 - height) / 2;
    const int up = centred_top + height - (300 - 6);
    ASSERT_GT(up, 0);
    EXPECT_EQ(confirm.bottom, 300 - 6);
    EXPECT_EQ(proceed.bottom, 300 - 6 - up);
    EXPECT_EQ(cancel.bottom, 300 - 6 - up);
    EXPECT_EQ(client_box(message_area(sea.dialog)).bottom, confirm.top - 6);
    guidriver::click(sea.dialog, IDCANCEL);
    EXPECT_TRUE(ended_with(*sea.program, sea_cancelled));
}

TEST(StubNotification, ADialogLargerThanTheScreenKeepsItsRightAndBottomInside) {
    const int screen_width = GetSystemMetrics(SM_CXSCREEN), screen_height = GetSystemMetrics(SM_CYSCREEN);
    // 300 wider and 200 taller than the screen, so the dialog cannot fit and its left edge must go
    // off-screen while its right and bottom stay 16 inside.
    started_sea sea = start(notice(std::uint32_t(screen_width + 300), std::uint32_t(screen_height + 200)));
    ASSERT_TRUE(sea.dialog);
    RECT box;
    GetWindowRect(sea.dialog, &box);
    EXPECT_EQ(box.right, screen_width - 16);
    EXPECT_EQ(box.bottom, screen_height - 16);
    EXPECT_LT(box.left, 0);
    guidriver::click(sea.dialog, IDCANCEL);
    EXPECT_TRUE(ended_with(*sea.program, sea_cancelled));
}

// Sizes from a hand-made or damaged block (a negative number as a profile
// held it, a size whose double overflows) are held to 8192 pixels: the
// notice still shows whole, and proceeding still extracts.
TEST(StubNotification, SizesOutOfRangeAreClamped) {
    // 0xFFFFFFF0 read as a signed 32-bit number is -16, and 0x80000000 doubled wraps to 0 in 32
    // bits; the client size must still come out at 8192 by 8192.
    started_sea sea = start(notice(0xFFFFFFF0u, 0x80000000u));
    ASSERT_TRUE(sea.dialog);
    RECT client;
    GetClientRect(sea.dialog, &client);
    EXPECT_EQ(client.right, 8192);
    EXPECT_EQ(client.bottom, 8192);
    guidriver::click(sea.dialog, IDOK);
    EXPECT_TRUE(ended_without_message(*sea.program));
    EXPECT_EQ(tree_difference(fixture("three"), sea.out), "");
}

TEST(StubNotification, TheMessageShowsAsRichOrPlainText) {
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Plain \\b bold\\b0\\par Second line}";
    const struct {
        const char* reason;
        std::string rich, plain;
        // Compared as a prefix, so only the first line is checked where the separators differ;
        // lines holds the full count from EM_GETLINECOUNT.
        std::string shown;  // the control's text, CR LF or CR between lines as the control gives them
        int lines;
    } cases[] = {
        {"RTF: its text, not its source", rtf, "fallback", "Plain bold", 2},
        {"a rich blob without the RTF start shows as it is", " {\\rtf1 not rich}", "fallback", " {\\rtf1 not rich}", 1},
        {"no rich blob: the plain text", "", "Only plain", "Only plain", 1},
        {"CR-only line breaks are lines", "", "one\rtwo\rthree", "one", 3},
    };
    for (const auto& c : cases) {
        settings::notification_settings n = notice();
        n.rich_text = bytes_of(c.rich);
        n.plain_text = bytes_of(c.plain);
        started_sea sea = start(n);
        ASSERT_TRUE(sea.dialog) << c.reason;
        HWND area = message_area(sea.dialog);
        ASSERT_TRUE(area) << c.reason;
        // Every case, plain text included, must use the rich-edit control when the library is
        // there.
        EXPECT_NE(guidriver::class_of(area), "Edit") << c.reason << ": the rich-edit control";
        EXPECT_EQ(guidriver::text(area).substr(0, c.shown.size()), c.shown) << c.reason;
        EXPECT_EQ(SendMessageA(area, EM_GETLINECOUNT, 0, 0), c.lines) << c.reason;
        // Read-only and out of the tab order, so the recipient cannot edit the message and Tab
        // moves only between the buttons.
        EXPECT_TRUE(GetWindowLongA(area, GWL_STYLE) & ES_READONLY) << c.reason;
        EXPECT_FALSE(GetWindowLongA(area, GWL_STYLE) & WS_TABSTOP) << c.reason;
        guidriver::click(sea.dialog, IDCANCEL);
        EXPECT_TRUE(ended_with(*sea.program, sea_cancelled)) << c.reason;
    }
}

TEST(StubNotification, WithoutTheRichEditLibraryThePlainTextShows) {
    // While this object lives, plain_notice.exe runs without riched32, so the area falls back to
    // an Edit control and the rich blob is ignored.
    const guidriver::library_left_out no_rich_edit("plain_notice.exe", "riched32");
    settings::notification_settings n = notice();
    n.rich_text = bytes_of("{\\rtf1\\ansi Rich only}");
    n.plain_text = bytes_of("one\rtwo");
    started_sea sea = start(n, "plain_notice");
    ASSERT_TRUE(sea.dialog);
    HWND area = message_area(sea.dialog);
    ASSERT_TRUE(area);
    EXPECT_EQ(guidriver::class_of(area), "Edit");
    // The plain text's lone CR comes out as CR LF, so the Edit control shows two lines.
    EXPECT_EQ(guidriver::text(area), "one\r\ntwo") << "the plain text, one line per break";
    guidriver::click(sea.dialog, IDOK);
    EXPECT_TRUE(ended_without_message(*sea.program));
    EXPECT_EQ(tree_difference(fixture("three"), sea.out), "");
}

}  // namespace
