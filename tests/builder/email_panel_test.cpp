// The E-Mail Notification panel as a creator meets it: the recipients grid
// edited in place, the three messages, the chunk Create writes and the
// address book it updates, the profile keys, and the auto-completion list
// that the address book fills.
#include <gtest/gtest.h>

#include <algorithm>

#include "builder/resources/resource.h"
#include "builder/panels/address_book.h"
#include "settings/chunks.h"
#include "tests/builder/address_book_file.h"
#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;

constexpr int kTabs = IDC_TABS;
constexpr int kInclude = IDC_EMAIL_INCLUDE, kRequest = IDC_EMAIL_REQUEST, kTiming = IDC_EMAIL_TIMING,
              kGrid = IDC_EMAIL_RECIPIENTS, kAdd = IDC_EMAIL_ADD, kRemove = IDC_EMAIL_REMOVE,
              kSubject = IDC_EMAIL_SUBJECT, kMessage = IDC_EMAIL_MESSAGE, kOfferCopy = IDC_EMAIL_OFFER_COPY;

std::string book_path() { return profile_folder() + "\\E-Mail Address Book"; }

HWND email_panel(builder& b) { return b.panel(settings::tag_emal); }

settings::email_settings sea_email(const std::string& sea, bool& enabled) {
    settings::email_settings email;
    const auto written = read_sea_settings(sea);
    EXPECT_TRUE(written) << sea;
    if (!written)
        return email;
    enabled = settings::in_force(written->chunks.emal);
    settings::parse_email_head(written->block, written->chunks.emal, email);
    settings::parse_email_body(written->block, written->chunks.emal, email);
    return email;
}

// Saves a profile through File > Save Configuration... and returns its
// text once the e-mail section is written.
std::string save_profile(builder& b, const std::string& name) {
    EXPECT_TRUE(guidriver::choose_menu_item(b.main(), IDM_SAVE_PROFILE));
    HWND save = guidriver::wait_window(b.pid(), "Save Varrow Self-Extracting Profile", "#32770");
    EXPECT_TRUE(save);
    if (!save)
        return {};
    guidriver::set_control_text(save, IDC_PROFILE_NAME, name);
    EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(save, IDOK); }));
    guidriver::click(save, IDOK);
    const std::string path = profile_folder() + "\\" + name + ".txt";
    std::string text;
    guidriver::wait_until([&] { return (text = read_file(path)).find("PANEL_ID=post") != std::string::npos; });
    return text;
}

TEST(EmailPanel, MessagesTheChunkAndTheAddressBook) {
    DeleteFileA(book_path().c_str());
    const std::string folder = work_folder("email panel");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    builder b;
    ASSERT_TRUE(b.aim_beside(archive, folder + "\\out"));

    HWND email = email_panel(b);
    EXPECT_EQ(guidriver::text(email), "E-Mail Notification");
    EXPECT_FALSE(guidriver::checked(email, kInclude));
    EXPECT_EQ(guidriver::control_text(email, kRequest), "requested");
    EXPECT_EQ(guidriver::control_text(email, kTiming), "before");
    EXPECT_FALSE(guidriver::enabled(email, kGrid)) << "everything after the check box starts disabled";
    const grid_windows grid = grid_of(email);
    ASSERT_TRUE(grid.name && grid.address && grid.types.size() == 3);
    EXPECT_FALSE(IsWindowEnabled(grid.name)) << "the grid's fields with it";
    ASSERT_TRUE(guidriver::set_check(email, kInclude, true));
    ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(email, kGrid); }));
    EXPECT_TRUE(IsWindowEnabled(grid.name));

    const auto refused_with = [&](const char* text) {
        ASSERT_TRUE(guidriver::select_tab(GetDlgItem(b.main(), kTabs), 0));
        b.click_create();
        const box shown = answer_box(b.pid());
        EXPECT_EQ(shown.caption, failed_caption) << text;
        EXPECT_EQ(shown.text, text);
        EXPECT_TRUE(guidriver::wait_until([&] { return IsWindowVisible(email) != FALSE; })) << "the panel shows";
        EXPECT_FALSE(exists(folder + "\\data.exe")) << "nothing is written";
    };
    refused_with("E-Mail Recipients required.");

    // A row with a name and no address is no recipient.
    enter_row(grid, 0, 0, "Alice", "");
    refused_with("E-Mail Recipients required.");

    // To/Alice with an address, Cc/Bob without, Bcc/Carol with one.
    PostMessageA(guidriver::control(email, kGrid), WM_LBUTTONDOWN, 0, MAKELPARAM(100, 5));  // back to row 0
    ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::text(grid.name) == "Alice"; }));
    enter_row(grid, 0, 0, "Alice", "alice@example.com");
    enter_row(grid, 1, 1, "Bob", "");
    enter_row(grid, 2, 2, "Carol", "carol@example.com");
    refused_with("E-Mail Subject required.");
    EXPECT_EQ(CAddressBook(book_path()).Entries().size(), 2u) << "recorded even though Create stopped";

    guidriver::set_control_text(email, kSubject, "Opened");
    refused_with("E-Mail Message required.");
    guidriver::set_control_text(email, kMessage, "Hello ^E\r\nat ^D");
    // A line break in the subject would end its header line and let the
    // rest pass for SMTP commands of its own.
    guidriver::set_control_text(email, kSubject, "Hi\r\n.\r\nRCPT TO:<x>");
    refused_with("The E-Mail Subject must be a single line.");
    guidriver::set_control_text(email, kSubject, "Opened");

    ASSERT_TRUE(guidriver::select_tab(GetDlgItem(b.main(), kTabs), 0));
    b.click_create();
    ASSERT_EQ(answer_box(b.pid()).caption, created_caption);
    bool enabled = false;
    settings::email_settings written = sea_email(folder + "\\data.exe", enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(written.request_mode, settings::email_requested);
    EXPECT_EQ(written.send_timing, settings::send_before);
    EXPECT_FALSE(written.offer_copy);
    ASSERT_EQ(written.recipients.size(), 2u) << "only rows with an address";
    EXPECT_EQ(written.recipients[0].kind, settings::to);
    EXPECT_EQ(written.recipients[0].name, "Alice");
    EXPECT_EQ(written.recipients[0].address, "alice@example.com");
    EXPECT_EQ(written.recipients[1].kind, settings::bcc);
    EXPECT_EQ(written.recipients[1].name, "Carol");
    EXPECT_EQ(written.recipients[1].address, "carol@example.com");
    EXPECT_EQ(written.subject, "Opened");
    const std::string message = "Hello ^E\r\nat ^D";
    std::vector<std::uint8_t> expected(message.begin(), message.end());
    expected.push_back(0);
    EXPECT_EQ(written.message, expected);
    const CAddressBook book(book_path());
    ASSERT_EQ(book.Entries().size(), 2u);
    EXPECT_EQ(book.Entries()[0].name, "Alice");
    EXPECT_EQ(book.Entries()[0].uses, 3u) << "each Create that got past the recipients recorded it";

    // Required, after, a copy offered.
    ASSERT_TRUE(b.show(email));
    ASSERT_TRUE(guidriver::select_row(email, kRequest, 1));
    ASSERT_TRUE(guidriver::select_row(email, kTiming, 1));
    ASSERT_TRUE(guidriver::set_check(email, kOfferCopy, true));
    b.click_create();
    ASSERT_EQ(answer_box(b.pid()).caption, created_caption);
    written = sea_email(folder + "\\data.exe", enabled);
    EXPECT_EQ(written.request_mode, settings::email_required);
    EXPECT_EQ(written.send_timing, settings::send_after);
    EXPECT_TRUE(written.offer_copy);

    // Switched off: the single byte 0, and the book is left alone.
    const std::string before = read_file(book_path());
    ASSERT_TRUE(guidriver::set_check(email, kInclude, false));
    b.click_create();
    ASSERT_EQ(answer_box(b.pid()).caption, created_caption);
    sea_email(folder + "\\data.exe", enabled);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(read_file(book_path()), before);
}

TEST(EmailPanel, GridRowsScrollAndRemove) {
    builder b;
    HWND email = email_panel(b);
    ASSERT_TRUE(guidriver::set_check(email, kInclude, true));
    const grid_windows grid = grid_of(email);
    ASSERT_TRUE(grid.name && grid.scroll_bar);
    for (int i = 0; i < 3; ++i)
        enter_row(grid, std::min(i, 2), 0, "Name " + std::to_string(i), "a" + std::to_string(i) + "@x");
    EXPECT_FALSE(IsWindowVisible(grid.scroll_bar)) << "three entries fit";
    enter_row(grid, 2, 1, "Name 3", "a3@x");
    EXPECT_TRUE(IsWindowVisible(grid.scroll_bar)) << "four do not";
    EXPECT_EQ(GetScrollPos(grid.scroll_bar, SB_CTL), 1) << "Enter scrolled down";

    // Back to the top with the scroll bar, select the first row, remove it.
    SendMessageA(guidriver::control(email, kGrid), WM_VSCROLL, SB_TOP, LPARAM(grid.scroll_bar));
    SendMessageA(guidriver::control(email, kGrid), WM_LBUTTONDOWN, 0, MAKELPARAM(100, 5));
    EXPECT_EQ(guidriver::text(grid.name), "Name 0");
    ASSERT_TRUE(guidriver::click(email, kRemove));
    ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::text(grid.name) == "Name 1"; }));
    EXPECT_FALSE(IsWindowVisible(grid.scroll_bar)) << "three left";

    const std::string saved = save_profile(b, "Email Grid");
    EXPECT_NE(saved.find("EMAIL_TO=<0><Name 1><a1@x>\r\nEMAIL_TO=<0><Name 2><a2@x>\r\nEMAIL_TO=<1><Name 3><a3@x>\r\n"),
              std::string::npos)
        << saved;

    // Removing down to the last one leaves one empty row.
    for (int i = 0; i < 3; ++i) {
        SendMessageA(guidriver::control(email, kGrid), WM_LBUTTONDOWN, 0, MAKELPARAM(100, 5));
        ASSERT_TRUE(guidriver::click(email, kRemove));
        guidriver::wait_until([&] { return guidriver::text(grid.name) != "Name " + std::to_string(i + 1); }, 5000);
    }
    EXPECT_EQ(guidriver::text(grid.name), "");
    EXPECT_EQ(guidriver::text(grid.address), "");
    EXPECT_EQ(save_profile(b, "Email Grid Empty").find("EMAIL_TO="), std::string::npos);
}

// The visible row the grid's fields lie over (22 pixels a row).
int field_row(const grid_windows& grid, HWND list) {
    RECT field;
    GetWindowRect(grid.name, &field);
    MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&field), 2);
    return (field.top + 11) / 22;
}

// The grid by keyboard: real keys through the builder's dialog handling,
// Tab from the list box into the selected row (type list, name, address)
// and on to Add, Shift+Tab back the same way, the list box's navigation
// keys, with typed text in the fields; then the scroll bar by mouse and Add
// by keyboard. Every typed recipient reaches the chunk.
TEST(EmailPanel, TheGridByKeyboard) {
    DeleteFileA(book_path().c_str());  // no completions pop up while typing
    const std::string folder = work_folder("email keys");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    builder b;
    ASSERT_TRUE(b.aim_beside(archive, folder + "\\out"));
    HWND email = email_panel(b);
    ASSERT_TRUE(guidriver::set_check(email, kInclude, true));
    guidriver::set_control_text(email, kSubject, "Opened");
    guidriver::set_control_text(email, kMessage, "Hello");
    const grid_windows grid = grid_of(email);
    ASSERT_TRUE(grid.name && grid.scroll_bar && grid.types.size() == 3);
    HWND list = guidriver::control(email, kGrid);
    ASSERT_TRUE(guidriver::bring_to_front(b.main()));
    ASSERT_TRUE(b.focus(list));

    const auto focused = [&](HWND window) {
        return guidriver::wait_until([&] { return guidriver::focus_of(list) == window; });
    };
    // The grid stands on the visible row with this name, scrolled to first
    // (the scroll bar stops one short of the new row below the last entry).
    const auto on_row = [&](int row, const std::string& name, int first) {
        return guidriver::wait_until([&] {
            int top = 0, bottom = 0;
            GetScrollRange(grid.scroll_bar, SB_CTL, &top, &bottom);
            return SendMessageA(list, LB_GETCURSEL, 0, 0) == row && field_row(grid, list) == row &&
                   guidriver::text(grid.name) == name &&
                   (!IsWindowVisible(grid.scroll_bar) || GetScrollPos(grid.scroll_bar, SB_CTL) == std::min(first, bottom));
        });
    };
    // From the list box: Tab into the row, its type by arrow keys, the
    // name and address typed, Tab on to Add and Shift+Tab back.
    const auto type_row = [&](int row, int type, const std::string& name, const std::string& address) {
        guidriver::press_key(VK_TAB);
        if (!focused(grid.types[std::size_t(row)]))
            return ::testing::AssertionFailure() << "Tab goes into the row's type list";
        HWND types = grid.types[std::size_t(row)];
        for (int now = int(SendMessageA(types, CB_GETCURSEL, 0, 0)); now != type; now += now < type ? 1 : -1)
            guidriver::press_key(now < type ? VK_DOWN : VK_UP);
        if (!guidriver::wait_until([&] { return SendMessageA(types, CB_GETCURSEL, 0, 0) == type; }))
            return ::testing::AssertionFailure() << "the type list follows the arrow keys";
        for (auto [field, text] : {std::pair{grid.name, name}, std::pair{grid.address, address}}) {
            guidriver::press_key(VK_TAB);
            if (!focused(field))
                return ::testing::AssertionFailure() << "Tab goes on to the field for " << text;
            guidriver::type_text(text);
            if (!guidriver::wait_until([&] { return guidriver::text(field) == text; }))
                return ::testing::AssertionFailure() << text << " typed: " << guidriver::text(field);
        }
        guidriver::press_key(VK_TAB);
        if (!focused(guidriver::control(email, kAdd)))
            return ::testing::AssertionFailure() << "Tab leaves the row for Add";
        // Shift+Tab retraces the way back through the row to the list box.
        for (auto [window, what] : {std::pair{grid.address, "the address"}, std::pair{grid.name, "the name"},
                                    std::pair{types, "the type list"}, std::pair{list, "the list box"}}) {
            guidriver::press_key(VK_TAB, true);
            if (!focused(window))
                return ::testing::AssertionFailure() << "Shift+Tab goes back to " << what;
        }
        return ::testing::AssertionSuccess();
    };
    const auto key_to = [&](WORD key, int row, const std::string& name, int first) {
        guidriver::press_key(key);
        return on_row(row, name, first);
    };

    // Five recipients, each typed on the new row that Down or Right selects.
    ASSERT_TRUE(type_row(0, 1, "Ann", "ann@example.com"));
    ASSERT_TRUE(key_to(VK_DOWN, 1, "", 0)) << "Down: the new row";
    ASSERT_TRUE(type_row(1, 1, "Ben", "ben@example.com"));
    ASSERT_TRUE(key_to(VK_RIGHT, 2, "", 0)) << "Right: the new row";
    ASSERT_TRUE(type_row(2, 2, "Cid", "cid@example.com"));
    ASSERT_TRUE(key_to(VK_DOWN, 2, "", 1)) << "Down past the last visible row scrolls";
    ASSERT_TRUE(type_row(2, 0, "Dee", "dee@example.com"));
    EXPECT_TRUE(guidriver::wait_until([&] { return IsWindowVisible(grid.scroll_bar) != FALSE; })) << "four entries";
    ASSERT_TRUE(key_to(VK_DOWN, 2, "", 2));
    ASSERT_TRUE(type_row(2, 0, "Eve", "eve@example.com"));

    // Through the five entries: first, last, by pages and by rows.
    EXPECT_TRUE(key_to(VK_HOME, 0, "Ann", 0)) << "Home";
    EXPECT_TRUE(key_to(VK_END, 2, "Eve", 2)) << "End";
    EXPECT_TRUE(key_to(VK_PRIOR, 0, "Ben", 1)) << "Page Up: three rows up";
    EXPECT_TRUE(key_to(VK_NEXT, 2, "Eve", 2)) << "Page Down";
    EXPECT_TRUE(key_to(VK_UP, 1, "Dee", 2)) << "Up";
    EXPECT_TRUE(key_to(VK_LEFT, 0, "Cid", 2)) << "Left";
    EXPECT_TRUE(key_to(VK_LEFT, 0, "Ben", 1)) << "Left above the first visible row scrolls";
    EXPECT_TRUE(key_to(VK_HOME, 0, "Ann", 0));
    EXPECT_TRUE(key_to(VK_UP, 0, "Ann", 0)) << "nothing above the first";
    // A stored entry retyped, its type changed by the keyboard.
    ASSERT_TRUE(type_row(0, 2, "Ann Lee", "ann@example.com"));
    EXPECT_TRUE(key_to(VK_DOWN, 1, "Ben", 0));

    // The scroll bar by mouse, with a name put in the field before a move:
    // a line at each arrow, a page in the trough beside the thumb, the thumb
    // dragged to the bottom. Each move commits first; the selection keeps
    // its visible row.
    RECT bar;
    GetWindowRect(grid.scroll_bar, &bar);
    const LONG arrow = GetSystemMetrics(SM_CYVSCROLL), middle = (bar.left + bar.right) / 2;
    guidriver::set_text(grid.name, "Ben Ray");
    ASSERT_TRUE(guidriver::mouse_click({middle, bar.bottom - arrow / 2}));
    EXPECT_TRUE(on_row(1, "Cid", 1)) << "line down";
    guidriver::set_text(grid.name, "Cid Roe");
    ASSERT_TRUE(guidriver::mouse_click({middle, bar.top + arrow / 2}));
    EXPECT_TRUE(on_row(1, "Ben Ray", 0)) << "line up";
    ASSERT_TRUE(guidriver::mouse_click({middle, bar.bottom - arrow - 2}));
    EXPECT_TRUE(on_row(1, "Dee", 2)) << "page down";
    ASSERT_TRUE(guidriver::mouse_click({middle, bar.top + arrow + 2}));
    EXPECT_TRUE(on_row(1, "Ben Ray", 0)) << "page up";
    // At position 0 the thumb begins right below the upper arrow.
    ASSERT_TRUE(guidriver::mouse_drag({middle, bar.top + arrow + 3}, {middle, bar.bottom - arrow}));
    EXPECT_TRUE(on_row(1, "Dee", 2)) << "the thumb dragged to the bottom";

    // Add by keyboard: a new entry past the last, its name field focused.
    HWND add = guidriver::control(email, kAdd);
    ASSERT_TRUE(b.focus(add));
    guidriver::press_key(VK_SPACE);
    ASSERT_TRUE(focused(grid.name)) << "Add gives the new entry's name field the focus";
    EXPECT_TRUE(on_row(2, "", 3));
    guidriver::type_text("Fay");
    guidriver::press_key(VK_TAB);
    ASSERT_TRUE(focused(grid.address));
    guidriver::type_text("fay@example.com");
    guidriver::press_key(VK_TAB);
    ASSERT_TRUE(focused(add));

    b.click_create();
    ASSERT_EQ(answer_box(b.pid()).caption, created_caption);
    bool enabled = false;
    const settings::email_settings written = sea_email(folder + "\\data.exe", enabled);
    EXPECT_TRUE(enabled);
    const struct {
        settings::recipient_kind kind;
        const char* name;
        const char* address;
    } expected[] = {
        {settings::bcc, "Ann Lee", "ann@example.com"}, {settings::cc, "Ben Ray", "ben@example.com"},
        {settings::bcc, "Cid Roe", "cid@example.com"}, {settings::to, "Dee", "dee@example.com"},
        {settings::to, "Eve", "eve@example.com"},      {settings::to, "Fay", "fay@example.com"},
    };
    ASSERT_EQ(written.recipients.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(written.recipients[i].kind, expected[i].kind) << i;
        EXPECT_EQ(written.recipients[i].name, expected[i].name) << i;
        EXPECT_EQ(written.recipients[i].address, expected[i].address) << i;
    }
}

TEST(EmailPanel, ProfileKeysRoundTrip) {
    const std::vector<std::string> section = {"PANEL_ID=emal",
                                              "INCLUDE_EMAIL=CHECKED",
                                              "EMAIL_REQUEST_REQUIRED=required",
                                              "EMAIL_BEFORE_AFTER=after",
                                              "EMAIL_TO=<0><Pat Smith><pat@example.com>",
                                              "EMAIL_TO=<2><><hidden@example.com>",
                                              "EMAIL_SUBJECT=Your archive",
                                              "EMAIL_MSG_START",
                                              "Line one\r\n.line two ^E",
                                              "EMAIL_MSG_END",
                                              "EMAIL_CC_RECIPIENT=CHECKED",
                                              "PANEL_END"};
    std::vector<std::string> lines = {"Tolvex Profile, 1.0.0"};
    lines.insert(lines.end(), section.begin(), section.end());
    write_profile("Email Keys", lines);
    builder b("-profile \"Email Keys\"");
    HWND email = email_panel(b);
    EXPECT_TRUE(guidriver::checked(email, kInclude));
    EXPECT_TRUE(guidriver::enabled(email, kGrid));
    EXPECT_EQ(guidriver::control_text(email, kRequest), "required");
    EXPECT_EQ(guidriver::control_text(email, kTiming), "after");
    EXPECT_EQ(guidriver::control_text(email, kSubject), "Your archive");
    EXPECT_EQ(guidriver::control_text(email, kMessage), "Line one\r\n.line two ^E");
    EXPECT_TRUE(guidriver::checked(email, kOfferCopy));
    const grid_windows grid = grid_of(email);
    EXPECT_EQ(guidriver::text(grid.name), "Pat Smith") << "the first recipient is selected";
    EXPECT_EQ(guidriver::text(grid.address), "pat@example.com");

    const std::string saved = save_profile(b, "Email Keys Saved");
    EXPECT_NE(saved.find(profile_text(section)), std::string::npos) << saved;
}

TEST(EmailPanel, AutoCompletionFromTheAddressBook) {
    // Six entries whose names have a word beginning with "smi", one without;
    // Kim Smirnov was used last.
    std::vector<CAddressEntry> entries;
    std::uint32_t use = 100;
    for (const char* name : {"Pat Smith", "Smithers", "Al Smiley", "Kim Smirnov", "Jo Smit", "Smilla", "Osmium Labs"})
        entries.push_back({name, std::string(name).substr(0, 3) + "@example.com", use--, 1});
    entries[3].lastUse = 200;
    write_file(book_path(), book_file(1, entries));

    builder b;
    HWND email = email_panel(b);
    ASSERT_TRUE(guidriver::set_check(email, kInclude, true));
    const grid_windows grid = grid_of(email);
    for (char c : std::string("smi"))
        PostMessageA(grid.name, WM_CHAR, WPARAM(c), 0);
    HWND popup = nullptr;
    ASSERT_TRUE(guidriver::wait_until([&] {
        for (HWND window : guidriver::top_windows(b.pid()))
            if (guidriver::class_of(window) == "TolvexAutoComplete")
                popup = window;
        return popup != nullptr;
    })) << "the list pops up";
    RECT place;
    GetWindowRect(popup, &place);
    EXPECT_EQ(place.bottom - place.top, 96) << "five rows of 18 and 6 pixels";
    HWND list = guidriver::children(popup).front();
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 6) << "not Osmium Labs";
    EXPECT_EQ(GetFocus(), nullptr) << "the pop-up took no focus from the test";

    // Enter takes the selected entry, the most recently used: the last recorded.
    PostMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::text(grid.name) == "Kim Smirnov"; }));
    EXPECT_EQ(guidriver::text(grid.address), "Kim@example.com");
    EXPECT_TRUE(guidriver::wait_until([&] { return !IsWindowVisible(popup); }));

    // Delete takes an entry off the list; a click takes the one clicked.
    guidriver::set_text(grid.name, "");
    PostMessageA(grid.name, WM_CHAR, WPARAM('s'), 0);
    ASSERT_TRUE(guidriver::wait_until([&] { return IsWindowVisible(popup) != FALSE; }));
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 6);
    PostMessageA(list, WM_KEYDOWN, VK_DELETE, 0);  // Kim Smirnov, selected as the one used last
    EXPECT_TRUE(guidriver::wait_until([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 5; }));
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 9));  // the first row
    EXPECT_TRUE(guidriver::wait_until([&] { return !IsWindowVisible(popup); }));
    EXPECT_EQ(guidriver::text(grid.name), "Al Smiley") << "sorted by name, Kim Smirnov gone";

    // Typing an address prefix in other letter case.
    guidriver::set_text(grid.address, "");
    for (char c : std::string("OSM"))
        PostMessageA(grid.address, WM_CHAR, WPARAM(c), 0);
    ASSERT_TRUE(guidriver::wait_until([&] { return IsWindowVisible(popup) != FALSE; }));
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    GetWindowRect(popup, &place);
    EXPECT_EQ(place.bottom - place.top, 24) << "one row";
}

// A profile's recipient groups may span lines; Create refuses such a name
// or address (here in a quiet build, which then opens and says why).
TEST(EmailPanel, RefusesALineBreakFromAProfile) {
    const std::string folder = work_folder("email line break");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    struct profile_case {
        const char* reason;
        std::string recipient;
        std::string refusal;
    } cases[] = {
        {"a name", "EMAIL_TO=<0><Pat\r\n.\r\nRCPT TO:x><pat@example.com>",
         "An E-Mail Recipient's name must be a single line."},
        {"an address", "EMAIL_TO=<0><Pat><pat@example.com\r\nRCPT TO:<x>>",
         "An E-Mail Recipient's address must be a single line."},
    };
    for (const auto& c : cases) {
        write_profile("Line break", {"Tolvex Profile, 1.0.0", "PANEL_ID=prop",
                                     "SEA_TARGET=Place created SEA in same folder as archive",
                                     "REPLACE_EXISTING_SEA=CHECKED", "EXPANSION_PATH=" + folder + "\\out",
                                     "PANEL_END", "PANEL_ID=emal", "INCLUDE_EMAIL=CHECKED", c.recipient,
                                     "EMAIL_SUBJECT=Opened", "EMAIL_MSG_START", "Hello", "EMAIL_MSG_END",
                                     "PANEL_END"});
        guidriver::process run(quoted(tolvex_exe()) + " " + quoted(archive) + " -quiet -profile \"Line break\"");
        const box shown = answer_box(run.id());
        EXPECT_EQ(shown.caption, failed_caption) << c.reason;
        EXPECT_EQ(shown.text, c.refusal) << c.reason;
        EXPECT_FALSE(exists(folder + "\\data.exe")) << c.reason;
        run.kill();
    }
}

}  // namespace
