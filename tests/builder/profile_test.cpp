// Profiles: saving and loading through the File menu, hand-edited files,
// and -profile by name and by path.
#include <gtest/gtest.h>

#include "builder/resources/resource.h"
#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;

constexpr int kArchive = IDC_ARCHIVE, kExpansionPath = IDC_EXPANSION_PATH, kTitle = IDC_DIALOG_TITLE,
              kAllowRecipient = IDC_ALLOW_RECIPIENT_PATH, kTarget = IDC_SEA_TARGET, kCreatePath = IDC_CREATE_PATH,
              kReplace = IDC_REPLACE_EXISTING, kProfileName = IDC_PROFILE_NAME;

// A snapshot of the General panel's seven values; the defaulted == compares every member, and
// operator<< lets gtest print both sides when a check fails.
struct general_state {
    std::string archive, target, title, expansion_path;
    bool replace, allow_recipient, create_path;
    bool operator==(const general_state&) const = default;
};

std::ostream& operator<<(std::ostream& out, const general_state& s) {
    return out << "{" << s.archive << " | " << s.target << " | " << s.title << " | " << s.expansion_path << " | "
               << s.replace << s.allow_recipient << s.create_path << "}";
}

// The values are filled in member order: the four texts, then the three check boxes.
general_state read_state(builder& b) {
    HWND g = b.general();
    return {guidriver::control_text(g, kArchive),        guidriver::control_text(g, kTarget),
            guidriver::control_text(g, kTitle),          guidriver::control_text(g, kExpansionPath),
            guidriver::checked(g, kReplace),             guidriver::checked(g, kAllowRecipient),
            guidriver::checked(g, kCreatePath)};
}

// Clears the profile folder so the Load dialog lists only what a test writes; each delete's result
// is ignored.
void clear_profiles() {
    for (const std::string& name : matching(profile_folder(), "*.txt"))
        DeleteFileA((profile_folder() + "\\" + name).c_str());
}

TEST(Profiles, SaveThenLoadRestoresEveryGeneralSetting) {
    clear_profiles();
    const std::string folder = work_folder("profiles");
    const std::string archive = folder + "\\data.zip";
    write_file(archive, "x");
    // A .txt file without the header line, so it must not be listed by Load or written over.
    write_file(profile_folder() + "\\Other.txt", "Not a profile\r\n");  // no header: never listed

    builder b;
    HWND g = b.general();
    b.set_archive(archive);
    ASSERT_TRUE(guidriver::select_row(g, kTarget, 3));
    // 255 characters, the longest value a profile field keeps; the hand-edited test shows a longer
    // one cut to 255.
    const std::string title(255, 't');  // the longest value comes back whole
    guidriver::set_control_text(g, kTitle, title);
    guidriver::set_control_text(g, kExpansionPath, "<Recipient's Temp Folder>\\Setup \xE9t\xE9");
    ASSERT_TRUE(guidriver::set_check(g, kReplace, false));
    ASSERT_TRUE(guidriver::set_check(g, kAllowRecipient, false));
    ASSERT_TRUE(guidriver::set_check(g, kCreatePath, true));
    const general_state saved = read_state(b);

    ASSERT_TRUE(guidriver::choose_menu_item(b.main(), IDM_SAVE_PROFILE));
    HWND save = guidriver::wait_window(b.pid(), "Save Varrow Self-Extracting Profile", "#32770");
    ASSERT_TRUE(save);
    // The Save dialog keeps OK disabled until a name is typed, and the wait below waits for it to
    // turn on.
    EXPECT_FALSE(guidriver::enabled(save, IDOK));  // nothing named yet
    guidriver::set_control_text(save, kProfileName, "Round Trip");
    ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(save, IDOK); }));
    ASSERT_TRUE(guidriver::click(save, IDOK));
    ASSERT_TRUE(guidriver::wait_gone(save));

    // The builder creates the file, then writes it: wait for the whole text.
    const std::string saved_path = profile_folder() + "\\Round Trip.txt";
    // The whole file is compared: every panel's section in a fixed order, the untouched panels
    // with their defaults, and an icon file named after the profile.
    const std::string expected =
        profile_text({"Tolvex Profile, 1.0.0", "PANEL_ID=prop", "ARCHIVE_NAME=" + archive,
                      "SEA_TARGET=Convert archive file into self-extracting archive",
                      "REPLACE_EXISTING_SEA=UNCHECKED", "DIALOG_TITLE=" + title,
                      "EXPANSION_PATH=<Recipient's Temp Folder>\\Setup \xE9t\xE9",
                      "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED", "CREATE_PATH_IF_REQUIRED=CHECKED", "PANEL_END",
                      "PANEL_ID=icon", "ICON_FILE=" + profile_folder() + "\\Round Trip.ICO", "PANEL_END",
                      "PANEL_ID=ndlg", "INCLUDE_NOTIFICATION=UNCHECKED", "NOTIFICATION_MESSAGE_START", "<rich text>",
                      "NOTIFICATION_MESSAGE_END", "NOTIFICATION_TITLE=Please read the following before extracting!",
                      "NOTIFICATION_CONFIRM_TEXT=Click OK to proceed with extraction.",
                      "NOTIFICATION_PROCEED_TEXT=OK", "NOTIFICATION_CANCEL_TEXT=Cancel", "NOTIFICATION_WIDTH=500",
                      "NOTIFICATION HEIGHT=300", "PANEL_END",
                      "PANEL_ID=emal", "INCLUDE_EMAIL=UNCHECKED", "EMAIL_REQUEST_REQUIRED=requested",
                      "EMAIL_BEFORE_AFTER=before", "EMAIL_CC_RECIPIENT=UNCHECKED", "PANEL_END",
                      "PANEL_ID=post", "INCLUDE_POST=UNCHECKED", "POST_OPERATION=expanded file", "PANEL_END"});
    // The notice's message is the rich-edit control's own Rich Text Format.
    auto without_rich_text = [](std::string text) {
        // start ends with the six characters {\rtf1, which the replacement takes as well.
        const std::string start = "NOTIFICATION_MESSAGE_START\r\n{\\rtf1", end = "\r\nNOTIFICATION_MESSAGE_END";
        const std::size_t from = text.find(start), to = text.find(end);
        if (from != std::string::npos && to != std::string::npos && to > from)
            text.replace(from + start.size() - 6, to - (from + start.size() - 6), "<rich text>");
        return text;
    };
    EXPECT_TRUE(guidriver::wait_until([&] { return without_rich_text(read_file(saved_path)) == expected; }))
        << read_file(saved_path);

    // Change everything, then load the profile back.
    guidriver::set_control_text(g, kArchive, "");
    ASSERT_TRUE(guidriver::select_row(g, kTarget, 0));
    guidriver::set_control_text(g, kTitle, "changed");
    guidriver::set_control_text(g, kExpansionPath, "C:\\changed");
    ASSERT_TRUE(guidriver::set_check(g, kReplace, true));
    ASSERT_TRUE(guidriver::set_check(g, kAllowRecipient, true));
    ASSERT_TRUE(guidriver::set_check(g, kCreatePath, false));

    ASSERT_TRUE(guidriver::choose_menu_item(b.main(), IDM_LOAD_PROFILE));
    HWND load = guidriver::wait_window(b.pid(), "Load Varrow Self-Extracting Profile", "#32770");
    ASSERT_TRUE(load);
    // Load preselects the one listed profile, since clear_profiles ran and Other.txt has no
    // header.
    EXPECT_EQ(guidriver::control_text(load, kProfileName), "Round Trip");  // the only profile, selected
    ASSERT_TRUE(guidriver::click(load, IDOK));
    ASSERT_TRUE(guidriver::wait_gone(load));
    EXPECT_TRUE(guidriver::wait_until([&] { return read_state(b) == saved; })) << read_state(b) << saved;
    EXPECT_TRUE(guidriver::enabled(b.main(), IDOK));  // the loaded archive enables Create
}

TEST(Profiles, HandEditedProfilesLoad) {
    clear_profiles();
    const std::string folder = work_folder("handedited");
    write_file(folder + "\\from profile.zip", "x");
    write_file(folder + "\\from command line.zip", "x");
    // Sections in another order, an unknown section, a key in other letter
    // case (ignored) and text after a 255-character value (skipped).
    const std::string path = write_profile(
        "Hand Edited",
        {"Tolvex Profile, 1.0.0", "PANEL_ID=zzzz", "DIALOG_TITLE=from the unknown section", "PANEL_END",
         "PANEL_ID=icon", "ICON_FILE=" + folder + "\\missing.ico", "PANEL_END", "PANEL_ID=prop",
         "dialog_title=lower-case key", "EXPANSION_PATH=" + std::string(255, 'e') + "TAIL",
         "CREATE_PATH_IF_REQUIRED=CHECKED", "ARCHIVE_NAME=" + folder + "\\from profile.zip",
         "SEA_TARGET=place created sea on my desktop", "PANEL_END"});

    // The title stays the default, since DIALOG_TITLE appears only in the unknown section and in
    // lower case; the expansion path is cut to 255 characters; the target matches its list row
    // though the letter case differs; the two untouched check boxes keep their defaults, and the
    // missing icon file does not stop the load.
    const general_state expected{folder + "\\from profile.zip",
                                 "Place created SEA on my Desktop",
                                 "Select a folder to recieve the archive expansion...",
                                 std::string(255, 'e'),
                                 true,
                                 true,
                                 true};
    // By name and by full path alike.
    for (const std::string& argument : {std::string("\"Hand Edited\""), quoted(path)}) {
        builder b("-profile " + argument);
        EXPECT_EQ(read_state(b), expected) << argument;
    }
    // An existing archive on the command line beats ARCHIVE_NAME=.
    builder b(quoted(folder + "\\from command line.zip") + " -profile \"Hand Edited\"");
    EXPECT_EQ(guidriver::control_text(b.general(), kArchive), folder + "\\from command line.zip");
}

// A file of 4 GiB and more whose first bytes are a profile: the size's low
// half alone would pass those bytes for the whole file.
TEST(Profiles, AFileOfFourGibibytesAndMoreIsNoProfile) {
    const std::string path = work_folder("huge profile") + "\\huge.txt";
    const std::string text = profile_text({"Tolvex Profile, 1.0.0", "PANEL_ID=prop",
                                           "DIALOG_TITLE=from the first bytes", "PANEL_END"});
    write_file(path, text);
    {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end;
        // The size is 2^32 plus the text's length, so its low 32 bits equal the length of the real
        // text, and a reader that uses only those bits would take the file as that text.
        end.QuadPart = (LONGLONG(1) << 32) + LONGLONG(text.size());  // sparse: no disk taken
        EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
        CloseHandle(file);
    }
    guidriver::process run(quoted(tolvex_exe()) + " -profile " + quoted(path));
    HWND box = guidriver::wait_message_box(run.id());
    ASSERT_TRUE(box);
    // rfind at position 0 only checks that the message begins with this sentence; anything after
    // it is allowed.
    EXPECT_EQ(guidriver::message_box_text(box).rfind("The profile \"" + path + "\" could not be read: " + path +
                                                         " is not a profile file.", 0),
              0u)
        << guidriver::message_box_text(box);
    guidriver::click(box, IDOK);
    // Deleted afterwards so the large file does not stay in the work folder.
    DeleteFileA(path.c_str());
}

TEST(Profiles, AMalformedCheckValueIsShownAndTheRestLoads) {
    clear_profiles();
    write_profile("Malformed", {"Tolvex Profile, 1.0.0", "PANEL_ID=prop", "REPLACE_EXISTING_SEA=MAYBE",
                                "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED", "EXPANSION_PATH=D:\\", "PANEL_END"});
    // The name has no spaces, so it needs no quotes.
    guidriver::process run(quoted(tolvex_exe()) + " -profile Malformed");
    HWND box = guidriver::wait_message_box(run.id());
    ASSERT_TRUE(box);
    // The box has no owner window; the main window is only looked for after OK is clicked.
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    EXPECT_EQ(guidriver::text(box), "Wrong");
    EXPECT_EQ(guidriver::message_box_text(box), "Something");
    guidriver::click(box, IDOK);
    HWND main = guidriver::wait_window(run.id(), main_caption, "#32770");
    ASSERT_TRUE(main);
    HWND general = nullptr;
    // The general panel is found as the child holding both the expansion-path and replace
    // controls; if more than one matched, the last would be kept.
    for (HWND child : guidriver::children(main))
        if (guidriver::control(child, kExpansionPath) && guidriver::control(child, kReplace))
            general = child;  // the SEA Icon panel has a control 1005 too
    // The next key was taken by the check value and is lost; the rest loads.
    EXPECT_TRUE(guidriver::checked(general, kReplace));
    EXPECT_TRUE(guidriver::checked(general, kAllowRecipient));
    // The key after the lost one still loads, which shows the loading goes on past the bad value.
    EXPECT_EQ(guidriver::control_text(general, kExpansionPath), "D:\\");
}

}  // namespace
