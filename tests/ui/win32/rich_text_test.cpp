// The rich-text editor and the notification dialog in this process, under
// Wine: what goes in comes out (no LF byte in either format), formatting
// from the lists and style buttons shows in the Rich Text Format and in the
// controls' states, the right-click menu's rules, the plain fallback
// without the rich-edit library, and the dialog's result and formatting.
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "ui/notification_dialog.h"
#include "ui/rich_text_editor.h"

namespace {

// Copies each byte as it is, so the CR bytes and the terminating 0 byte that GetText gives for
// plain text (see the plain-field test) stay in the string that find and rfind search.
std::string AsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The rich-edit library for one test (the control class goes with it).
struct RichEditLibrary {
    // Loaded when the struct is built. Tests declare it before their EditorWindow, and locals are
    // destroyed in reverse order, so each editor window is gone before the library is freed. A
    // failed load leaves module null, and the destructor then skips FreeLibrary.
    HMODULE module = LoadLibraryA("RICHED32.DLL");
    ~RichEditLibrary() {
        if (module)
            FreeLibrary(module);
    }
};

// A parent window with a placeholder the editor takes the place of, and
// the two lists the builder's panel gives it.
struct EditorWindow {
    // Members are built in declaration order, so the parent exists before the constructor body
    // creates the placeholder as its child. Destroying the parent in the destructor also destroys
    // that child, the lists and any style buttons made on it.
    HWND parent = CreateWindowExA(0, "#32770", "editor", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    CWindowObject faces, sizes;
    CRichTextEditor editor;

    EditorWindow() {
        HWND placeholder = CreateWindowExA(0, "STATIC", "", WS_CHILD | SS_BLACKFRAME, 10, 50, 500, 300, parent,
                                           reinterpret_cast<HMENU>(1017), nullptr, nullptr);
        // Create is handed the placeholder, not the parent, which is where the editor's position
        // and size come from.
        EXPECT_TRUE(editor.Create(placeholder));
        // The dialogs' font (the system font is bold).
        SendMessageA(editor.Window(), WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    }
    ~EditorWindow() { DestroyWindow(parent); }

    // Face rows "Alpha Face", "Beta Face"; sizes 8, 10, 14 with their points.
    void BindLists() {
        // CBS_SORT reorders the two faces added below: "Alpha Face" becomes row 0 and "Beta Face"
        // row 1, whatever order they were added in.
        HWND faceList = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, 10, 10, 120, 200,
                                        parent, nullptr, nullptr, nullptr);
        HWND sizeList = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 140, 10, 40, 200, parent,
                                        nullptr, nullptr, nullptr);
        for (const char* face : {"Beta Face", "Alpha Face"})
            SendMessageA(faceList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
        // The size list is unsorted, so rows 0, 1 and 2 hold 8, 10 and 14. Each row's item data is
        // its point count, so row 2 stands for 14 points.
        for (int points : {8, 10, 14}) {
            const std::string row = std::to_string(points);
            LRESULT index = SendMessageA(sizeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
            SendMessageA(sizeList, CB_SETITEMDATA, WPARAM(index), points);
        }
        faces.Attach(faceList, false);
        sizes.Attach(sizeList, false);
        // Both lists are bound before CreateStyleButtons. Without the rich-edit library no buttons
        // appear at all (see the first test).
        editor.SetFaceList(faces);
        editor.SetSizeList(sizes);
        editor.CreateStyleButtons(parent);
    }

    // A person's choice of a row: the list's own callback, as its dialog
    // calls it for CBN_SELENDOK.
    static void Choose(CWindowObject& list, int row) {
        // Setting the selection by message sends the list no CBN_SELENDOK, so the callback is
        // called by hand afterwards.
        SendMessageA(list.Window(), CB_SETCURSEL, WPARAM(row), 0);
        list.m_onCommand(list);
    }
    void Click(int button) {
        // An ASSERT failure here returns from Click only. The test goes on but is already marked
        // failed.
        CWindowObject* object = CWindowObject::FromWindow(GetDlgItem(parent, button));
        ASSERT_TRUE(object);
        object->m_onCommand(*object);
    }
    void Select(int first, int last) {
        SendMessageA(editor.Window(), EM_SETSEL, WPARAM(first), LPARAM(last));
        // The selection is set by message, so UpdateFromSelection is called to bring the face
        // list, size list and style states in line with it, as the formatting test checks.
        editor.UpdateFromSelection();
    }
    std::string Shown() const {
        // Up to 511 characters are read, which is enough for every text these tests compare.
        char text[512] = "";
        GetWindowTextA(editor.Window(), text, sizeof text);
        return text;
    }
};

// First, before any test has loaded the library into this process.
TEST(RichTextEditor, WithoutTheLibraryAPlainFieldTakesPlainTextOnly) {
    // Needs RICHED32.DLL not to be loaded yet in this process. The following tests load it through
    // RichEditLibrary, so this test depends on running first.
    EditorWindow window;
    ASSERT_FALSE(window.editor.IsRich());
    EXPECT_TRUE(window.editor.GetText(CRichTextEditor::plain_text).empty()) << "empty: none";
    EXPECT_TRUE(window.editor.GetText(CRichTextEditor::rich_text).empty());
    ASSERT_TRUE(window.editor.SetText("one\rtwo"));
    EXPECT_EQ(window.Shown(), "one\r\ntwo") << "a line per break";
    EXPECT_FALSE(window.editor.SetText("{\\rtf1 rich}")) << "RTF is not shown";
    EXPECT_EQ(window.Shown(), "one\r\ntwo") << "and the content stays";
    // The plain text comes back with a CR LF pair and a terminating 0 byte, unlike the bare CR in
    // what was set.
    EXPECT_EQ(window.editor.GetText(CRichTextEditor::plain_text), (std::vector<std::uint8_t>{'o', 'n', 'e', '\r', '\n', 't', 'w', 'o', 0}));
    EXPECT_TRUE(window.editor.GetText(CRichTextEditor::rich_text).empty());
    window.BindLists();
    EXPECT_FALSE(GetDlgItem(window.parent, IDC_STYLE_BOLD)) << "no style buttons";
}

TEST(RichTextEditor, ALongMessageComesOutWholeWithoutLineFeeds) {
    RichEditLibrary library;
    EditorWindow window;
    ASSERT_TRUE(window.editor.IsRich());
    std::string message;
    // Odd lines end in CR LF and even lines in a bare CR, so both break forms go in. With 300
    // breaks, the last one opens an empty line, which gives the 301 lines checked below.
    for (int line = 0; line < 300; ++line)
        message += "Line " + std::to_string(line) + " of the notice." + (line % 2 ? "\r\n" : "\r");
    ASSERT_TRUE(window.editor.SetText(message));
    const std::string rich = AsText(window.editor.GetText(CRichTextEditor::rich_text));
    const std::string plain = AsText(window.editor.GetText(CRichTextEditor::plain_text));
    EXPECT_EQ(rich.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(rich.find('\n'), std::string::npos);
    EXPECT_EQ(plain.find('\n'), std::string::npos);
    EXPECT_NE(rich.find("Line 299 of the notice."), std::string::npos) << "the whole text";
    // Every line break comes out as one bare CR.
    std::string expected;
    for (int line = 0; line < 300; ++line)
        expected += "Line " + std::to_string(line) + " of the notice.\r";
    // Both sides stop one character short of expected's length, so everything up to the last
    // line's final period is compared. What follows it in the plain output is not pinned down.
    EXPECT_EQ(plain.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1));
    EXPECT_EQ(SendMessageA(window.editor.Window(), EM_GETLINECOUNT, 0, 0), 301);

    // What came out goes back in as the same text.
    EditorWindow again;
    ASSERT_TRUE(again.editor.SetText(rich));
    EXPECT_EQ(AsText(again.editor.GetText(CRichTextEditor::plain_text)), plain);
}

TEST(RichTextEditor, OnlyTextStartingExactlyWithTheRtfSignatureIsRich) {
    RichEditLibrary library;
    EditorWindow window;
    const struct {
        const char* reason;
        std::string text;
        std::string shown;
    } cases[] = {
        {"RTF: its text", "{\\rtf1\\ansi Rich {\\b text}}", "Rich text"},
        {"a leading space: the source as it is", " {\\rtf1\\ansi Rich}", " {\\rtf1\\ansi Rich}"},
        {"the text ends at a NUL", std::string("first\0second", 12), "first"},
    };
    for (const auto& c : cases) {
        // The length-taking overload is used so the third case's 12 bytes, NUL included, reach the
        // editor. Only "first" is shown.
        ASSERT_TRUE(window.editor.SetText(c.text.data(), c.text.size())) << c.reason;
        EXPECT_EQ(window.Shown(), c.shown) << c.reason;
    }
    window.editor.SetText("", 0);
    EXPECT_TRUE(window.editor.GetText(CRichTextEditor::plain_text).empty()) << "an empty editor gives no plain text";
}

TEST(RichTextEditor, FormattingFromTheListsAndButtonsShowsInTheTextAndTheControls) {
    RichEditLibrary library;
    EditorWindow window;
    window.BindLists();
    ASSERT_TRUE(GetDlgItem(window.parent, IDC_STYLE_BOLD));
    window.editor.SetText("alpha beta");

    window.Select(0, 5);
    window.Click(IDC_STYLE_BOLD);
    EditorWindow::Choose(window.faces, 1);  // "Beta Face"
    EditorWindow::Choose(window.sizes, 2);  // 14 points
    // StyleState reads 1 for a button down, 0 for up and -1 for mixed, judging by these checks.
    // Index 0 is the IDC_STYLE_BOLD button.
    EXPECT_EQ(window.editor.StyleState(0), 1);

    const std::string rich = AsText(window.editor.GetText(CRichTextEditor::rich_text));
    EXPECT_NE(rich.find("Beta Face"), std::string::npos) << rich;
    EXPECT_NE(rich.find("\\b"), std::string::npos) << rich;
    EXPECT_NE(rich.find("\\fs28"), std::string::npos) << "14 points are 28 half-points: " << rich;
    EXPECT_EQ(rich.find('\n'), std::string::npos);

    // The formatted word alone: its face, size and bold show.
    window.Select(0, 5);
    EXPECT_EQ(SendMessageA(window.faces.Window(), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(window.sizes.Window(), CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(window.editor.StyleState(0), 1);
    EXPECT_EQ(window.editor.StyleState(1), 0);
    // Both words: two faces, two sizes, partly bold.
    window.Select(0, -1);
    // "alpha" is now Beta Face at 14 points while "beta" keeps the defaults, so both lists fall
    // back to row 0.
    EXPECT_EQ(SendMessageA(window.faces.Window(), CB_GETCURSEL, 0, 0), 0) << "mixed faces: the first row";
    EXPECT_EQ(SendMessageA(window.sizes.Window(), CB_GETCURSEL, 0, 0), 0) << "mixed sizes: the first row";
    EXPECT_EQ(window.editor.StyleState(0), -1) << "bold is mixed";
    EXPECT_EQ(window.editor.StyleState(2), 0);
    // A mixed button goes down when clicked: all of it bold.
    window.Click(IDC_STYLE_BOLD);
    EXPECT_EQ(window.editor.StyleState(0), 1);
    window.Select(6, 10);
    EXPECT_EQ(window.editor.StyleState(0), 1);
    // The selection is still 6..10 from the line above, so only "beta" loses bold here.
    window.Click(IDC_STYLE_BOLD);
    window.Select(6, 10);
    EXPECT_EQ(window.editor.StyleState(0), 0) << "clicked again: up, not bold";
}

TEST(RichTextEditor, TheMenuFollowsTheControlsState) {
    RichEditLibrary library;
    EditorWindow window;
    window.editor.SetText("some text");
    HMENU menu = CreatePopupMenu();
    for (int command : {IDM_EDIT_UNDO, IDM_EDIT_CUT, IDM_EDIT_COPY, IDM_EDIT_PASTE, IDM_EDIT_DELETE, IDM_EDIT_SELECT_ALL})
        AppendMenuA(menu, MF_STRING, UINT_PTR(command), "entry");
    auto enabled = [&](int command) { return !(GetMenuState(menu, UINT(command), MF_BYCOMMAND) & MF_GRAYED); };
    // Text on the clipboard.
    ASSERT_TRUE(OpenClipboard(window.parent));
    EmptyClipboard();
    // Six bytes fit "paste" and its NUL. Once SetClipboardData takes the block, the clipboard owns
    // it, so the test does not free it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
    lstrcpyA(static_cast<char*>(GlobalLock(block)), "paste");
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();

    // Undo is expected to stay disabled in every case, since only SetText has touched the text.
    // Select All is disabled only when the whole text is already selected.
    const struct {
        const char* reason;
        bool read_only;
        int first, last;
        bool undo, cut, copy, paste, remove, select_all;
    } cases[] = {
        {"editable, nothing selected", false, 2, 2, false, false, false, true, false, true},
        {"editable, a word selected", false, 0, 4, false, true, true, true, true, true},
        {"editable, everything selected", false, 0, -1, false, true, true, true, true, false},
        {"read-only, a word selected", true, 0, 4, false, false, true, false, false, true},
    };
    for (const auto& c : cases) {
        // Nothing sets the editor back to editable, so the read-only case must stay last. The
        // tab-order check after the loop relies on that same state.
        if (c.read_only)
            window.editor.SetReadOnly();
        window.Select(c.first, c.last);
        window.editor.UpdateMenu(menu);
        EXPECT_EQ(enabled(IDM_EDIT_UNDO), c.undo) << c.reason;
        EXPECT_EQ(enabled(IDM_EDIT_CUT), c.cut) << c.reason;
        EXPECT_EQ(enabled(IDM_EDIT_COPY), c.copy) << c.reason;
        EXPECT_EQ(enabled(IDM_EDIT_PASTE), c.paste) << c.reason;
        EXPECT_EQ(enabled(IDM_EDIT_DELETE), c.remove) << c.reason;
        EXPECT_EQ(enabled(IDM_EDIT_SELECT_ALL), c.select_all) << c.reason;
    }
    EXPECT_FALSE(GetWindowLongA(window.editor.Window(), GWL_STYLE) & WS_TABSTOP) << "read-only leaves the tab order";
    DestroyMenu(menu);
}

TEST(RichTextEditor, TheMenusCommandsEditTheText) {
    RichEditLibrary library;
    EditorWindow window;
    window.editor.SetText("alpha beta");
    const struct {
        const char* reason;
        int first, last;  // the selection before the command
        int command;
        const char* text;  // afterwards
    } steps[] = {
        {"copy leaves the text", 0, 5, IDM_EDIT_COPY, "alpha beta"},
        {"paste over a selection", 6, 10, IDM_EDIT_PASTE, "alpha alpha"},
        {"cut", 0, 6, IDM_EDIT_CUT, "alpha"},
        {"undo", 0, 0, IDM_EDIT_UNDO, "alpha alpha"},
        {"select all", 2, 2, IDM_EDIT_SELECT_ALL, "alpha alpha"},
        {"delete the whole selection", -1, -1, IDM_EDIT_DELETE, ""},
    };
    for (const auto& step : steps) {
        // A negative first keeps the previous step's selection, so Delete acts on what Select All
        // selected. The steps chain: the copied "alpha" is pasted over "beta", the cut removes
        // "alpha " (0..6), and undo brings it back.
        if (step.first >= 0)
            window.Select(step.first, step.last);
        EXPECT_TRUE(window.editor.RunCommand(step.command)) << step.reason;
        EXPECT_EQ(window.Shown(), step.text) << step.reason;
    }
    // IDOK is no menu command, so RunCommand reports it as not handled.
    EXPECT_FALSE(window.editor.RunCommand(IDOK)) << "no command of the menu";
}

// Runs on a second thread while the dialog's loop runs on the test's:
// reads the message area's formatting and the owner's state, then presses
// the button.
struct DialogVisit {
    // Written on the visitor thread and read by the test only after join, which orders the two.
    bool found = false, owner_disabled = false, bold = false, plain_after = false;
    std::string message;

    void Run(const char* title, HWND owner, int button) {
        HWND dialog = nullptr;
        // Visible once it is complete.
        for (int i = 0; i < 500 && !((dialog = FindWindowA("#32770", title)) && IsWindowVisible(dialog)); ++i)
            Sleep(10);
        found = dialog != nullptr;
        if (!dialog)
            return;
        owner_disabled = owner && !IsWindowEnabled(owner);
        HWND area = nullptr;
        // Only direct children are walked. The last one whose class is neither BUTTON nor STATIC
        // is taken as the message area.
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char name[32] = "";
            GetClassNameA(child, name, sizeof name);
            if (lstrcmpiA(name, "BUTTON") != 0 && lstrcmpiA(name, "STATIC") != 0)
                area = child;
        }
        if (area) {
            char text[256] = "";
            GetWindowTextA(area, text, sizeof text);
            message = text;
            CHARFORMATA format{};
            format.cbSize = sizeof format;
            // In "Plain bold text", characters 6..10 are "bold" and 0..5 are "Plain". With TRUE,
            // EM_GETCHARFORMAT reports the selection, and CFM_BOLD in dwMask means bold is uniform
            // across it.
            SendMessageA(area, EM_SETSEL, 6, 10);  // "bold"
            SendMessageA(area, EM_GETCHARFORMAT, TRUE, reinterpret_cast<LPARAM>(&format));
            bold = (format.dwMask & CFM_BOLD) && (format.dwEffects & CFE_BOLD);
            SendMessageA(area, EM_SETSEL, 0, 5);  // "Plain"
            SendMessageA(area, EM_GETCHARFORMAT, TRUE, reinterpret_cast<LPARAM>(&format));
            plain_after = (format.dwMask & CFM_BOLD) && !(format.dwEffects & CFE_BOLD);
        }
        // Posted, so the visitor returns at once. The command is handled by the dialog's own modal
        // loop running on the test thread.
        PostMessageA(dialog, WM_COMMAND, WPARAM(button), 0);
    }
};

TEST(NotificationDialog, ShowsRichTextFormattedModalOverItsOwner) {
    RichEditLibrary library;
    HWND owner = CreateWindowExA(0, "#32770", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    settings::notification_settings notice;
    notice.width = 450;
    notice.height = 250;
    notice.title = "Formatted notice";
    notice.confirm_text = "Go on?";
    notice.proceed_text = "Agree";
    notice.cancel_text = "Disagree";
    // "\b0" is followed by two spaces: the first ends the control word and the second is text,
    // giving "Plain bold text".
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Plain \\b bold\\b0  text}";
    notice.rich_text.assign(rtf.begin(), rtf.end());
    // Each button gets a fresh visitor and a fresh modal run of the same dialog. IDOK must map to
    // notification_proceed and IDCANCEL to notification_cancel.
    for (int button : {IDOK, IDCANCEL}) {
        DialogVisit visit;
        std::thread visitor([&] { visit.Run("Formatted notice", owner, button); });
        // Blocks in the dialog's loop until the visitor's posted command ends it.
        const int result = ShowNotification(notice, owner);
        visitor.join();
        ASSERT_TRUE(visit.found);
        EXPECT_EQ(result, button == IDOK ? notification_proceed : notification_cancel);
        EXPECT_EQ(visit.message, "Plain bold text");
        EXPECT_TRUE(visit.bold) << "shown as formatted text";
        EXPECT_TRUE(visit.plain_after);
        EXPECT_TRUE(visit.owner_disabled) << "modal over the owner";
        EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is enabled again";
        EXPECT_FALSE(FindWindowA("#32770", "Formatted notice")) << "destroyed";
    }
    DestroyWindow(owner);
}

}  // namespace
