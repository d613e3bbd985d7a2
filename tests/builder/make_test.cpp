// The builder's quiet build and the host's `seatool make` make the same
// SEA, byte for byte, from the same archive and profile: one case per panel
// (notice as rich and as plain text, e-mail, each post-extraction
// operation, a chosen icon) and per SEA target (prompt, desktop, the
// archive's folder, converting the archive, a numbered name when the old
// SEA stays). seatool runs on the host with the stubs the builder carries.
#include <gtest/gtest.h>

#include <functional>

#include "settings/chunks.h"
#include "tests/builder/builder_harness.h"
#include "tests/support/qvx5/maker.h"

namespace {

using namespace harness;

#if defined(ZIP_STUB) && defined(QVX5_STUB) && defined(HOST_SEATOOL)

// The notice as the builder's rich-edit control writes it: bare CRs, a font
// table and a \'hh byte of the ANSI page.
const std::string rich_notice =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fswiss\\fcharset0 Tahoma;}}\r"
    "\\viewkind4\\uc1\\pard\\b\\f1\\fs28 Licence\\b0\\par\r"
    "\\f0\\fs20 Caf\\'e9 terms \\{1\\}: read them.\\par\r}";

// One row of the table. A zero in_force skips the chunk check, so only the bytes are compared. A
// null seatool_target means seatool writes to the same path as the builder.
struct make_case {
    const char* name;
    // A name containing ".QVX" makes the test generate a QVX5 archive in memory; any other name
    // gets a copy of the Info-ZIP fixture.
    const char* archive;  // file name in the case's folder: .zip or .QVX
    std::vector<std::string> lines;  // the profile's panels; {F} is the case's folder
    const char* target;   // where both put the SEA; {F} as above
    // Used when the builder's SEA is still at target as seatool runs and must not be replaced, so
    // seatool's SEA takes another name: a.exe is kept and seatool writes a_1.exe.
    const char* seatool_target = nullptr;  // when seatool's SEA goes elsewhere
    // Compared with tag_ndlg, tag_emal and tag_post; any other nonzero tag checks the prop chunk.
    std::uint32_t in_force = 0;  // a chunk the case must put in force
};

// Finds each {F} again from the start after every replacement. With folder "C:\w\make 1",
// "{F}\out" becomes "C:\w\make 1\out".
std::string expand(std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find("{F}")) != std::string::npos;)
        text.replace(at, 3, folder);
    return text;
}

// Everything before the last backslash: "C:\b\zip.exe" gives "C:\b". With no backslash, rfind
// gives npos and substr returns the whole path.
std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('\\')); }

TEST(MakeOnHost, TheQuietBuildAndSeatoolMakeTheSameSea) {
    // The prop panel put before every case that does not test the General panel or a target
    // itself: SEA beside the archive, any old one replaced, extraction into folder\out.
    const std::vector<std::string> general = {"PANEL_ID=prop", "SEA_TARGET=place created sea in same folder as archive",
                                              "REPLACE_EXISTING_SEA=CHECKED", "EXPANSION_PATH={F}\\out",
                                              "PANEL_END"};
    // The case's own panel follows the prop panel in the profile. With an empty list, as for the
    // QVX5 case, the profile holds the general panel alone.
    const auto with_general = [&](std::vector<std::string> more) {
        more.insert(more.begin(), general.begin(), general.end());
        return more;
    };
    const make_case cases[] = {
        {"general panel: title, path and both flags", "a.zip",
         {"PANEL_ID=prop", "SEA_TARGET=Place created SEA in same folder as archive", "REPLACE_EXISTING_SEA=CHECKED",
          "DIALOG_TITLE=Where to?", "EXPANSION_PATH=<Folder containing SEA>\\Tolvex",
          "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED", "CREATE_PATH_IF_REQUIRED=CHECKED", "PANEL_END"},
         "{F}\\a.exe", nullptr, settings::tag_prop},
        {"notice as rich text, a label matched to its row, a size of our own", "a.zip",
         with_general({"PANEL_ID=ndlg", "INCLUDE_NOTIFICATION=CHECKED", "NOTIFICATION_MESSAGE_START", rich_notice,
                       "NOTIFICATION_MESSAGE_END", "NOTIFICATION_TITLE=Terms", "NOTIFICATION_PROCEED_TEXT=agree",
                       "NOTIFICATION_CANCEL_TEXT=Not now", "NOTIFICATION_WIDTH=640", "NOTIFICATION HEIGHT=480",
                       "PANEL_END"}),
         "{F}\\a.exe", nullptr, settings::tag_ndlg},
        {"notice as plain text over two lines", "a.zip",
         with_general({"PANEL_ID=ndlg", "INCLUDE_NOTIFICATION=CHECKED", "NOTIFICATION_MESSAGE_START",
                       "Plain words.\r\nSecond line.", "NOTIFICATION_MESSAGE_END", "PANEL_END"}),
         "{F}\\a.exe", nullptr, settings::tag_ndlg},
        {"notice with the panel's own message", "a.zip",
         with_general({"PANEL_ID=ndlg", "INCLUDE_NOTIFICATION=CHECKED", "PANEL_END"}), "{F}\\a.exe", nullptr,
         settings::tag_ndlg},
        {"e-mail: three kinds of recipient, required, after, a copy offered", "a.zip",
         with_general({"PANEL_ID=emal", "INCLUDE_EMAIL=CHECKED", "EMAIL_REQUEST_REQUIRED=required",
                       "EMAIL_BEFORE_AFTER=after", "EMAIL_TO=<0><Pat Smith><pat@example.com>",
                       "EMAIL_TO=<1><><cc@example.com>", "EMAIL_TO=<2><Hidden><bcc@example.com>",
                       "EMAIL_SUBJECT=Installed", "EMAIL_MSG_START", "It is in.\r\nThanks.", "EMAIL_MSG_END",
                       "EMAIL_CC_RECIPIENT=CHECKED", "PANEL_END"}),
         "{F}\\a.exe", nullptr, settings::tag_emal},
        {"post: command lines", "a.zip",
         with_general({"PANEL_ID=post", "INCLUDE_POST=CHECKED", "POST_OPERATION=commands", "POST_TEXT_START",
                       "cmd /c echo one\r\ncmd /c echo two", "POST_TEXT_END", "PANEL_END"}),
         "{F}\\a.exe", nullptr, settings::tag_post},
        {"post: one command", "a.zip",
         with_general({"PANEL_ID=post", "INCLUDE_POST=CHECKED", "POST_OPERATION=command", "POST_TEXT_START",
                       "notepad readme.txt", "POST_TEXT_END", "PANEL_END"}),
         "{F}\\a.exe", nullptr, settings::tag_post},
        {"post: the expanded file", "a.zip",
         with_general({"PANEL_ID=post", "INCLUDE_POST=CHECKED", "POST_OPERATION=expanded file", "POST_TEXT_START",
                       "hello.txt", "POST_TEXT_END", "PANEL_END"}),
         "{F}\\a.exe", nullptr, settings::tag_post},
        {"a chosen icon, saved beside the profile", "a.zip",
         with_general({"PANEL_ID=icon", "ICON_FILE={F}\\Make.ICO", "PANEL_END"}), "{F}\\a.exe"},
        {"a QVX5 archive", "sample.QVX", with_general({}), "{F}\\sample.exe", nullptr, settings::tag_prop},
        {"target: the desktop", "a.zip",
         {"PANEL_ID=prop", "SEA_TARGET=Place created SEA on my Desktop", "EXPANSION_PATH={F}\\out", "PANEL_END"},
         "{F}\\desktop\\a.exe"},
        {"target: asked for (seatool: --out)", "a.zip", {"PANEL_ID=prop", "EXPANSION_PATH={F}\\out", "PANEL_END"},
         "{F}\\chosen.exe"},
        {"target: the archive converted", "a.zip",
         {"PANEL_ID=prop", "SEA_TARGET=Convert archive file into self-extracting archive",
          "EXPANSION_PATH={F}\\out", "PANEL_END"},
         "{F}\\a.exe"},
        {"target kept: the second SEA takes a numbered name", "a.zip",
         {"PANEL_ID=prop", "SEA_TARGET=Place created SEA in same folder as archive", "REPLACE_EXISTING_SEA=UNCHECKED",
          "EXPANSION_PATH={F}\\out", "PANEL_END"},
         "{F}\\a.exe", "{F}\\a_1.exe"},
    };
    // The folder holding the ZIP stub, as a host path, is what seatool's --stubs gets.
    const std::string stubs = guidriver::unix_path(folder_of(windows_path(ZIP_STUB)));
    // The builder's own icon, turned into icon-file bytes once, becomes Make.ICO in every case's
    // folder. The icon case then has a file to choose, and every other case has the same file
    // beside its profile.
    HICON program = program_icon(tolvex_exe(), IDI_TOLVEX);
    ASSERT_TRUE(program);
    const std::string icon_file = icon_file_of(program);
    DestroyIcon(program);
    ASSERT_FALSE(icon_file.empty());

    // Each case gets its own work folder, "make 1", "make 2" and so on, so no case finds another's
    // SEA or profile.
    int number = 0;
    for (const make_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = work_folder("make " + std::to_string(++number));
        const std::string archive = folder + "\\" + c.archive;
        if (std::string(c.archive).find(".QVX") != std::string::npos) {
            const test_support::qvx5_bytes bytes = test_support::sample_archive();
            write_file(archive, std::string(bytes.begin(), bytes.end()));
        } else {
            ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
        }
        // Kept so that, when the builder's conversion has removed the archive, seatool can be
        // given the same bytes.
        const std::string archive_bytes = read_file(archive);
        write_file(folder + "\\Make.ICO", icon_file);
        // The profile's header comes first; every case line has {F} expanded before it is written.
        std::vector<std::string> lines = {"Tolvex Profile, 1.0.0"};
        for (const std::string& line : c.lines)
            lines.push_back(expand(line, folder));
        const std::string profile = folder + "\\Make.txt";
        write_file(profile, profile_text(lines));
        const std::string target = expand(c.target, folder);
        CreateDirectoryA((folder + "\\desktop").c_str(), nullptr);

        {
            // The builder sees folder\desktop as the desktop only inside this block; seatool is
            // given the same folder through XDG_DESKTOP_DIR, so for the desktop case both SEAs
            // land in one place.
            desktop_override desktop(folder + "\\desktop");
            guidriver::process run(quoted(tolvex_exe()) + " " + quoted(archive) + " -quiet -profile " + quoted(profile));
            // Only the "asked for" case has no SEA_TARGET; the builder then shows a Save SEA as
            // dialog, which the test answers with the target path before waiting for the exit.
            if (std::string(c.name).find("asked for") != std::string::npos) {
                HWND save = guidriver::wait_window(run.id(), "Save SEA as", "#32770");
                ASSERT_TRUE(save);
                ASSERT_TRUE(guidriver::choose_file(save, target));
            }
            ASSERT_EQ(run.wait_exit(), 0u);
        }
        const std::string built = read_file(target);
        ASSERT_FALSE(built.empty()) << target;
        // Checked on the builder's SEA only; seatool's must then match it byte for byte.
        if (c.in_force) {
            const auto made = read_sea_settings(target);
            ASSERT_TRUE(made);
            const settings::chunk_directory& chunks = made->chunks;
            // Picks the directory entry by tag; prop is the fallback for any other value.
            const settings::chunk_entry& chunk = c.in_force == settings::tag_ndlg   ? chunks.ndlg
                                                 : c.in_force == settings::tag_emal ? chunks.emal
                                                 : c.in_force == settings::tag_post ? chunks.post
                                                                                    : chunks.prop;
            ASSERT_TRUE(settings::in_force(chunk));
        }
        if (!exists(archive))
            write_file(archive, archive_bytes);  // converted: seatool gets it back

        // Only the "asked for" case passes --out, naming folder\seatool.exe as a host path, since
        // its profile names no target.
        const std::string out = std::string(c.name).find("asked for") != std::string::npos
                                    ? " --out '" + guidriver::unix_path(folder + "\\seatool.exe") + "'"
                                    : "";
        // Where seatool's SEA is read from: the --out file, otherwise seatool_target, otherwise
        // the builder's own target, with {F} expanded.
        const std::string made = out.empty() ? expand(c.seatool_target ? c.seatool_target : c.target, folder)
                                             : folder + "\\seatool.exe";
        const std::string log = folder + "\\seatool.txt";
        // One host shell line: paths in single quotes, the desktop in XDG_DESKTOP_DIR, and stdout
        // and stderr in seatool.txt, whose text is shown when the status is not 0.
        const int status = guidriver::run_on_host(
            "XDG_DESKTOP_DIR='" + guidriver::unix_path(folder + "\\desktop") + "' '" HOST_SEATOOL "' make --quiet --stubs '" +
                stubs + "' --profile '" + guidriver::unix_path(profile) + "'" + out + " '" +
                guidriver::unix_path(archive) + "' >'" + guidriver::unix_path(log) + "' 2>&1",
            folder);
        ASSERT_EQ(status, 0) << read_file(log);
        EXPECT_TRUE(read_file(made) == built) << made << " differs from the builder's " << target;
        // For the converted case, seatool must remove the archive it was given, as the builder
        // did.
        if (std::string(c.name).find("converted") != std::string::npos) {
            EXPECT_FALSE(exists(archive)) << "seatool converts too";
        }
    }
}

#endif

}  // namespace
