// Every way a Create or a quiet build can fail says so: a message that
// names what went wrong and what to do, no SEA, no temporary file left, and
// for scripts an exit status (0 built, 1 the quiet build failed, 2 a command
// line the builder cannot use).
#include <gtest/gtest.h>

#include <cctype>

#include "settings/chunks.h"
#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;

// A profile that builds beside the archive without asking, with extra
// panels' lines after the General panel's.
std::string beside_profile(const std::string& name, const std::string& out, const std::string& archive = "",
                           const std::vector<std::string>& more = {}) {
    std::vector<std::string> lines = {"Tolvex Profile, 1.0.0", "PANEL_ID=prop"};
    if (!archive.empty())
        lines.push_back("ARCHIVE_NAME=" + archive);
    for (const char* line : {"SEA_TARGET=Place created SEA in same folder as archive", "REPLACE_EXISTING_SEA=CHECKED",
                             "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED", "CREATE_PATH_IF_REQUIRED=CHECKED"})
        lines.push_back(line);
    lines.push_back("EXPANSION_PATH=" + out);
    lines.push_back("PANEL_END");
    lines.insert(lines.end(), more.begin(), more.end());
    return write_profile(name, lines);
}

// What a quiet run showed and how it ended. A failed quiet build opens the
// builder's window after its message; the creator then closes it.
struct quiet_run {
    box shown;
    bool window_opened = false;
    std::optional<DWORD> status;
};

quiet_run run_quietly(const std::string& arguments, const std::string& program = tolvex_exe()) {
    quiet_run result;
    guidriver::process run(quoted(program) + " " + arguments);
    result.shown = answer_box(run.id());
    HWND main = nullptr;
    guidriver::wait_until([&] {
        main = guidriver::wait_window(run.id(), main_caption, "#32770", 100);
        return main != nullptr || !run.running();
    });
    if (main && IsWindowVisible(main)) {
        result.window_opened = true;
        guidriver::click(main, IDCANCEL);
    }
    result.status = run.wait_exit();
    return result;
}

// Points the temporary folder of the programs this test starts elsewhere.
class temp_override {
public:
    explicit temp_override(const std::string& folder) {
        for (const char* name : {"TMP", "TEMP"}) {
            char old[MAX_PATH * 4] = "";
            const DWORD length = GetEnvironmentVariableA(name, old, sizeof old);
            saved_.push_back({name, old, length > 0});
            SetEnvironmentVariableA(name, folder.c_str());
        }
    }
    ~temp_override() {
        for (const auto& [name, value, present] : saved_)
            SetEnvironmentVariableA(name.c_str(), present ? value.c_str() : nullptr);
    }

private:
    struct saved_variable {
        std::string name, value;
        bool present;
    };
    std::vector<saved_variable> saved_;
};

#ifdef ZIP_STUB
TEST(NothingSilent, CreateThatCannotWorkSaysWhatWentWrongAndWhatToDo) {
    const std::string folder = work_folder("nothing silent");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    const std::string other = folder + "\\data.rar";  // exists, so Create is enabled
    write_file(other, read_file(archive));

    // A copy of the builder without its ZIP stub.
    const std::string stubless = folder + "\\stubless.exe";
    ASSERT_TRUE(CopyFileA(tolvex_exe().c_str(), stubless.c_str(), FALSE));
    {
        // The resource directory names the type in counted UTF-16: "ZIP"
        // becomes "ZIQ", a type nothing looks for.
        std::string bytes = read_file(stubless);
        const std::string type("\x03\0Z\0I\0P\0", 8);
        const std::size_t at = bytes.find(type);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(bytes.find(type, at + 1), std::string::npos);
        bytes[at + 6] = 'Q';
        write_file(stubless, bytes);
    }

    const std::string missing_temp = folder + "\\no such folder";
    // Archives a recipient's SEA could not expand, each in a folder of its
    // own (the SEA would be named after it).
    const std::string ppmd = folder + "\\ppmd\\data.zip", words = folder + "\\words\\data.zip";
    CreateDirectoryA((folder + "\\ppmd").c_str(), nullptr);
    CreateDirectoryA((folder + "\\words").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(fixture("7zz_ppmd.zip").c_str(), ppmd.c_str(), FALSE));
    write_file(words, "only words, no archive");

    struct Case {
        const char* why;
        std::string archive, temp, program, message_starts;
    } cases[] = {
        {"an archive that is neither .zip nor .qvx", other, "", tolvex_exe(),
         "The archive must be a ZIP file (.zip) or a QVX5 file (.qvx):\n" + other},
        {"the stub missing from the builder", archive, "", stubless,
         "This copy of the builder does not carry its ZIP stub"},
        {"a temporary file that cannot be written", archive, missing_temp, tolvex_exe(),
         "The SEA could not be written to the temporary file " + missing_temp + "\\SEA_"},
        {"an entry of a method the stub does not read (7-Zip's PPMd)", ppmd, "", tolvex_exe(),
         "A SEA of " + ppmd +
             " would not expand on the recipient's computer:\n\ndocs/deep/nested/text.txt: PPMd (method 98) is not "
             "supported\n\n"},
        {"a file named .zip that is no archive", words, "", tolvex_exe(),
         "The archive " + words + " cannot be read as a ZIP or QVX5 archive:\ncannot locate the end header\n\n"},
    };
    // The temporary file's name differs from run to run.
    const auto same_but_digits = [](std::string text) {
        for (std::size_t at = text.find("SEA_"); at != std::string::npos; at = text.find("SEA_", at + 1))
            for (std::size_t i = at + 4; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
                text[i] = '#';
        return text;
    };
    for (const Case& c : cases) {
        const std::string sea = c.archive.substr(0, c.archive.rfind('.')) + ".exe";
        DeleteFileA(sea.c_str());
        std::unique_ptr<temp_override> temp;
        if (!c.temp.empty())
            temp = std::make_unique<temp_override>(c.temp);
        // The same text in the window and in quiet mode; quiet mode ends
        // with status 1.
        beside_profile("Failing", folder + "\\out", c.archive);
        const quiet_run quiet = run_quietly("-quiet -profile Failing", c.program);
        EXPECT_EQ(quiet.shown.caption, failed_caption) << c.why;
        EXPECT_EQ(quiet.shown.text.rfind(c.message_starts, 0), 0u) << c.why << ": " << quiet.shown.text;
        EXPECT_NE(quiet.shown.text.find("\n\n"), std::string::npos) << c.why << ": says what to do";
        EXPECT_TRUE(quiet.window_opened) << c.why;
        EXPECT_EQ(quiet.status, 1u) << c.why;

        EXPECT_FALSE(exists(sea)) << c.why;
        if (c.program != tolvex_exe())
            continue;  // one run of the stubless copy is enough
        builder b;
        ASSERT_TRUE(b.started());
        b.set_archive(c.archive);
        ASSERT_TRUE(guidriver::select_row(b.general(), 1019, 2));
        b.click_create();
        const box shown = answer_box(b.pid());
        EXPECT_EQ(same_but_digits(shown.text), same_but_digits(quiet.shown.text)) << c.why;
        guidriver::click(b.main(), IDCANCEL);
        EXPECT_EQ(b.program().wait_exit(), 0u) << c.why << ": the window closed normally";

        EXPECT_FALSE(exists(sea)) << c.why;
        if (c.temp == missing_temp) {
            EXPECT_FALSE(exists(missing_temp));
        }
    }
}
#endif

TEST(NothingSilent, ExitStatusesForScripts) {
    const std::string folder = work_folder("exit statuses");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    beside_profile("Standard", folder + "\\out");
    DeleteFileA((profile_folder() + "\\Typo.txt").c_str());

    // A command line the builder cannot use: a message naming what is wrong,
    // no window, no SEA, status 2.
    struct Case {
        std::string arguments, message_starts;
    } unusable[] = {
        {quoted(archive) + " -quiet -profile Typo",
         "The profile \"Typo\" was not found: no saved profile has that name and no profile file that path."},
        {quoted(archive) + " -quiet -profile " + quoted(folder + "\\none.txt"),
         "The profile \"" + folder + "\\none.txt\" was not found"},
        {quoted(archive) + " -quiet -profile " + quoted(archive),
         "The profile \"" + archive + "\" could not be read: " + archive + " is not a profile file."},
        {quoted(archive) + " -quiet -qiet -profile Standard",
         "\"-qiet\" is not a switch of this builder. Its switches are -profile NAME, -no_browse and -quiet."},
        {quoted(archive) + " -quiet -profile",
         "\"-profile\" must be followed by the name of a saved profile or the full path of a profile file."},
    };
    for (const Case& c : unusable) {
        const quiet_run run = run_quietly(c.arguments);
        EXPECT_EQ(run.shown.caption, failed_caption) << c.arguments;
        EXPECT_EQ(run.shown.text.rfind(c.message_starts, 0), 0u) << c.arguments << ": " << run.shown.text;
        EXPECT_FALSE(run.window_opened) << c.arguments;
        EXPECT_EQ(run.status, 2u) << c.arguments;
        EXPECT_FALSE(exists(folder + "\\data.exe")) << c.arguments;
    }

    // Interactively a missing profile is named too; the window then opens
    // with the defaults, and closing it is a normal end.
    {
        guidriver::process run(quoted(tolvex_exe()) + " " + quoted(archive) + " -profile Typo");
        const box shown = answer_box(run.id());
        EXPECT_EQ(shown.text.rfind("The profile \"Typo\" was not found", 0), 0u) << shown.text;
        HWND main = guidriver::wait_window(run.id(), main_caption, "#32770");
        ASSERT_TRUE(main);
        guidriver::click(main, IDCANCEL);
        EXPECT_EQ(run.wait_exit(), 0u);
    }

#ifdef ZIP_STUB
    // A quiet build that fails: its message, the window, status 1 ...
    const quiet_run failed = run_quietly("-quiet -profile Standard");
    EXPECT_EQ(failed.shown.text, "Specified archive file not found.");
    EXPECT_TRUE(failed.window_opened);
    EXPECT_EQ(failed.status, 1u);
    // ... unless the creator then makes the SEA in the window.
    {
        guidriver::process run(quoted(tolvex_exe()) + " -quiet -profile Standard");
        EXPECT_EQ(answer_box(run.id()).text, "Specified archive file not found.");
        HWND main = guidriver::wait_window(run.id(), main_caption, "#32770");
        ASSERT_TRUE(main);
        for (HWND child : guidriver::children(main))
            if (guidriver::class_of(child) == "#32770" && guidriver::control(child, IDC_ARCHIVE))
                guidriver::set_control_text(child, IDC_ARCHIVE, archive);
        ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(main, IDOK); }));
        guidriver::click(main, IDOK);
        EXPECT_EQ(answer_box(run.id()).caption, created_caption);
        guidriver::click(main, IDCANCEL);
        EXPECT_EQ(run.wait_exit(), 0u);
        EXPECT_TRUE(exists(folder + "\\data.exe"));
        DeleteFileA((folder + "\\data.exe").c_str());
    }
    // The quiet build that makes its SEA: status 0, no window.
    const quiet_run built = run_quietly(quoted(archive) + " -quiet -profile Standard");
    EXPECT_EQ(built.shown.caption, "");
    EXPECT_FALSE(built.window_opened);
    EXPECT_EQ(built.status, 0u);
    EXPECT_TRUE(exists(folder + "\\data.exe"));
#endif
}

TEST(NothingSilent, AFailedProfileSaveShowsTheSystemsText) {
    // A folder where the profile file should go cannot be written as a file.
    const std::string blocked = profile_folder() + "\\Blocked.txt";
    remove_tree(blocked);
    ASSERT_TRUE(CreateDirectoryA(blocked.c_str(), nullptr));
    builder b;
    ASSERT_TRUE(guidriver::choose_menu_item(b.main(), IDM_SAVE_PROFILE));
    HWND save = guidriver::wait_window(b.pid(), "Save Varrow Self-Extracting Profile", "#32770");
    ASSERT_TRUE(save);
    guidriver::set_control_text(save, IDC_PROFILE_NAME, "Blocked");
    ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(save, IDOK); }));
    guidriver::click(save, IDOK);
    const box shown = answer_box(b.pid());
    EXPECT_EQ(shown.caption, "Save Configuration");
    char system_text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED, 0,
                   system_text, sizeof system_text, nullptr);
    std::string expected_reason = system_text;
    while (!expected_reason.empty() && (expected_reason.back() == '\n' || expected_reason.back() == '\r'))
        expected_reason.pop_back();
    EXPECT_EQ(shown.text, "The profile \"Blocked\" could not be saved to " + blocked + ".\n" + expected_reason);
    EXPECT_TRUE(guidriver::is_folder(blocked));
    guidriver::click(b.main(), IDCANCEL);
    EXPECT_EQ(b.program().wait_exit(), 0u);
    RemoveDirectoryA(blocked.c_str());
}

#ifdef ZIP_STUB
// Values a profile may hold but the SEA cannot use are refused at Create
// with the panel's own message; nothing is written.
TEST(NothingSilent, ProfileValuesTheSeaCannotUseAreRefused) {
    const std::string folder = work_folder("profile values");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    const std::vector<std::string> email_tail = {"EMAIL_SUBJECT=Opened", "EMAIL_MSG_START", "Hello", "EMAIL_MSG_END",
                                                 "EMAIL_CC_RECIPIENT=UNCHECKED", "PANEL_END"};
    const auto email = [&](const std::string& name, const std::string& address) {
        std::vector<std::string> lines = {"PANEL_ID=emal", "INCLUDE_EMAIL=CHECKED",
                                          "EMAIL_TO=<0><" + name + "><" + address + ">"};
        lines.insert(lines.end(), email_tail.begin(), email_tail.end());
        return lines;
    };
    const auto notice = [](const std::string& width, const std::string& height) {
        return std::vector<std::string>{"PANEL_ID=ndlg", "INCLUDE_NOTIFICATION=CHECKED",
                                        "NOTIFICATION_WIDTH=" + width, "NOTIFICATION HEIGHT=" + height, "PANEL_END"};
    };
    const std::string long_address = std::string(140, 'a') + "@example.com";
    struct Case {
        const char* why;
        std::vector<std::string> lines;
        std::string caption, text;
    } cases[] = {
        {"a name longer than the settings block holds", email(std::string(300, 'n'), "ann@example.com"),
         failed_caption,
         "The name of the recipient ann@example.com is longer than 255 characters. Shorten it in the Recipients "
         "list."},
        {"an address longer than the stub keeps", email("Ann", long_address), failed_caption,
         "The e-mail address " + long_address.substr(0, 64) +
             "... is longer than 127 characters, more than the SEA can use. Shorten it in the Recipients list."},
        {"a negative width", notice("-5", "300"), "Text Dialog Notice", "Minimum width allowed is 400"},
        {"a height whose double overflows", notice("500", "2147483647"), "Text Dialog Notice",
         "Maximum height allowed is 32767"},
    };
    for (const Case& c : cases) {
        beside_profile("Values", folder + "\\out", archive, c.lines);
        const quiet_run run = run_quietly("-quiet -profile Values");
        EXPECT_EQ(run.shown.caption, c.caption) << c.why;
        EXPECT_EQ(run.shown.text, c.text) << c.why;
        EXPECT_EQ(run.status, 1u) << c.why;
        EXPECT_FALSE(exists(folder + "\\data.exe")) << c.why;
    }

    // The largest sizes and an address of the stub's length still build.
    beside_profile("Values", folder + "\\out", archive, email("Ann", std::string(115, 'a') + "@example.com"));
    EXPECT_EQ(run_quietly("-quiet -profile Values").status, 0u);
    EXPECT_TRUE(exists(folder + "\\data.exe"));
    DeleteFileA((folder + "\\data.exe").c_str());
    beside_profile("Values", folder + "\\out", archive, notice("32767", "200"));
    EXPECT_EQ(run_quietly("-quiet -profile Values").status, 0u);
    EXPECT_TRUE(exists(folder + "\\data.exe"));
}

// A click two rows below the last recipient selects the new row just past
// it, so what the creator types there is stored and sent to.
TEST(NothingSilent, ARecipientTypedBelowTheLastIsKept) {
    const std::string folder = work_folder("recipient below");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    builder b;
    ASSERT_TRUE(b.aim_beside(archive, folder + "\\out"));
    HWND email = b.panel_with(1052);
    ASSERT_TRUE(b.show(email));
    ASSERT_TRUE(guidriver::set_check(email, 1018, true));
    guidriver::set_control_text(email, 1048, "Opened");
    guidriver::set_control_text(email, 1049, "Hello");
    const grid_windows grid = grid_of(email);
    ASSERT_TRUE(grid.name && grid.address);
    EXPECT_EQ(SendMessageA(grid.address, EM_GETLIMITTEXT, 0, 0), 127) << "the stub keeps 127 characters";

    HWND list = guidriver::control(email, 1052);
    RECT first;
    GetWindowRect(grid.name, &first);
    // The third row of an empty grid: the first (new) row is selected.
    SendMessageA(list, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 2 * 22 + 5));
    RECT now;
    GetWindowRect(grid.name, &now);
    EXPECT_EQ(now.top, first.top);
    guidriver::set_text(grid.name, "Ann");
    guidriver::set_text(grid.address, "ann@example.com");
    // With one entry, a click on the third row selects the second.
    SendMessageA(list, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 2 * 22 + 5));
    GetWindowRect(grid.name, &now);
    EXPECT_EQ(now.top, first.top + 22);
    guidriver::set_text(grid.name, "Bob");
    guidriver::set_text(grid.address, "bob@example.com");

    ASSERT_TRUE(guidriver::select_tab(GetDlgItem(b.main(), IDC_TABS), 0));
    b.click_create();
    EXPECT_EQ(answer_box(b.pid()).caption, created_caption);
    const auto written = read_sea_settings(folder + "\\data.exe");
    ASSERT_TRUE(written);
    settings::email_settings sent;
    ASSERT_TRUE(settings::parse_email_head(written->block, written->chunks.emal, sent));
    ASSERT_TRUE(settings::parse_email_body(written->block, written->chunks.emal, sent));
    ASSERT_EQ(sent.recipients.size(), 2u);
    EXPECT_EQ(sent.recipients[0].address, "ann@example.com");
    EXPECT_EQ(sent.recipients[1].address, "bob@example.com");
    guidriver::click(b.main(), IDCANCEL);
}
#endif

}  // namespace
