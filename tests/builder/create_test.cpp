// Create, as a creator meets it: the real tolvex.exe makes SEAs from ZIPs
// made by Info-ZIP and 7-Zip for every SEA target; each SEA is checked byte
// for byte (stub resource, settings block, archive) and run. Failures must
// leave the creator's files as they were and no temporary SEA behind.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "builder/resources/resource.h"
#include "settings/chunks.h"
#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;

constexpr int kArchive = IDC_ARCHIVE, kExpansionPath = IDC_EXPANSION_PATH, kTitle = IDC_DIALOG_TITLE,
              kAllowRecipient = IDC_ALLOW_RECIPIENT_PATH, kTarget = IDC_SEA_TARGET, kCreatePath = IDC_CREATE_PATH,
              kReplace = IDC_REPLACE_EXISTING;
enum { PromptForName, Desktop, ArchiveFolder, ConvertArchive };

std::string temp_folder() {
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    return path;
}

std::size_t temporary_seas() { return matching(temp_folder(), "SEA_*.exe").size(); }

// Fills the General panel for a SEA that extracts into `out` without asking.
void fill_general(builder& b, const std::string& archive, int target, const std::string& out) {
    HWND general = b.general();
    b.set_archive(archive);
    ASSERT_TRUE(guidriver::select_row(general, kTarget, target));
    guidriver::set_control_text(general, kTitle, "Tolvex test");
    guidriver::set_control_text(general, kExpansionPath, out);
    ASSERT_TRUE(guidriver::set_check(general, kAllowRecipient, false));
    ASSERT_TRUE(guidriver::set_check(general, kCreatePath, true));
}

#ifdef ZIP_STUB
// The SEA is the stub resource, a block the settings library verifies whose
// prop chunk matches the panel, then the archive unchanged.
void expect_sea(const std::string& sea, const std::string& archive_bytes, const std::string& out) {
    const std::string bytes = read_file(sea);
    const std::string stub = read_file(windows_path(ZIP_STUB));
    ASSERT_FALSE(stub.empty());
    ASSERT_GT(bytes.size(), stub.size());
    EXPECT_TRUE(bytes.compare(0, stub.size(), stub) == 0) << "the stub is not the resource";

    settings::memory_source source(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const auto block = settings::read_block(source);
    ASSERT_TRUE(block) << "no verified settings block";
    EXPECT_EQ(block->position, stub.size());
    const auto chunks = settings::list_chunks(*block);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front().tag, settings::tag_prop);
    settings::general_settings general;
    ASSERT_TRUE(settings::parse_general(*block, settings::walk_chunks(*block).prop, general));
    EXPECT_EQ(general.dialog_title, "Tolvex test");
    EXPECT_EQ(general.expansion_path, out);
    EXPECT_FALSE(general.allow_recipient_path);
    EXPECT_TRUE(general.create_path);
    EXPECT_TRUE(bytes.substr(block->archive_start()) == archive_bytes) << "the archive changed";
}

// Runs the SEA as a recipient would and compares what it expanded.
void expect_extracts(const std::string& sea, const std::string& out) {
    guidriver::process run(quoted(sea));
    ASSERT_EQ(run.wait_exit(), 0u) << sea;
    for (const char* name : {"hello.txt", "docs\\readme.txt", "docs\\numbers.txt"}) {
        std::string unix_name = name;
        std::replace(unix_name.begin(), unix_name.end(), '\\', '/');
        EXPECT_EQ(read_file(out + "\\" + name), read_file(fixture("sample/" + unix_name))) << name;
    }
}

TEST(Create, EverySeaTargetMakesAWorkingSea) {
    const std::string folder = work_folder("targets");
    const std::string desktop = folder + "\\desktop";
    CreateDirectoryA(desktop.c_str(), nullptr);
    desktop_override desktop_folder(desktop);

    struct Case {
        int target;
        const char* fixture;
        std::string expected;
    } cases[] = {
        {ArchiveFolder, "infozip_sample.zip", folder + "\\data.exe"},
        {Desktop, "7zz_sample.zip", desktop + "\\data.exe"},
        {PromptForName, "infozip_sample.zip", folder + "\\chosen.exe"},  // typed without extension
        {ConvertArchive, "7zz_sample.zip", folder + "\\data.exe"},       // replaces the first SEA
    };
    const std::string archive = folder + "\\data.zip";
    builder b;
    ASSERT_TRUE(b.started());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_TRUE(CopyFileA(fixture(c.fixture).c_str(), archive.c_str(), FALSE));
        const std::string archive_bytes = read_file(archive);
        const std::string out = folder + "\\out" + std::to_string(c.target);
        const std::size_t temporaries = temporary_seas();
        fill_general(b, archive, c.target, out);
        b.click_create();
        if (c.target == PromptForName) {
            HWND save = guidriver::wait_window(b.pid(), "Save SEA as", "#32770");
            ASSERT_TRUE(save);
            ASSERT_TRUE(guidriver::choose_file(save, folder + "\\chosen"));
        }
        const box closing = answer_box(b.pid());
        EXPECT_EQ(closing.caption, created_caption);
        EXPECT_EQ(closing.text, c.expected);
        expect_sea(c.expected, archive_bytes, out);
        EXPECT_EQ(exists(archive), c.target != ConvertArchive);
        EXPECT_EQ(temporary_seas(), temporaries) << "a temporary SEA was left behind";
        if (c.target == ArchiveFolder || c.target == ConvertArchive)
            expect_extracts(c.expected, out);
    }
    // The builder stays open after each closing message.
    EXPECT_TRUE(b.program().running());
}

TEST(Create, ExistingSeasAreReplacedOrNumbered) {
    const std::string folder = work_folder("replace");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    write_file(folder + "\\data.exe", "old SEA");
    write_file(folder + "\\data_1.exe", "older SEA");

    builder b;
    fill_general(b, archive, ArchiveFolder, folder + "\\out");
    ASSERT_TRUE(guidriver::set_check(b.general(), kReplace, false));
    b.click_create();
    EXPECT_EQ(answer_box(b.pid()).text, folder + "\\data_2.exe");
    EXPECT_EQ(read_file(folder + "\\data.exe"), "old SEA");
    EXPECT_EQ(read_file(folder + "\\data_1.exe"), "older SEA");

    ASSERT_TRUE(guidriver::set_check(b.general(), kReplace, true));
    b.click_create();
    EXPECT_EQ(answer_box(b.pid()).text, folder + "\\data.exe");
    expect_sea(folder + "\\data.exe", read_file(archive), folder + "\\out");
}

// The old SEA is held open by another program that lets it be deleted (as
// a virus scanner does): it cannot be replaced while open, and it stays
// whole; the new SEA takes the next free name and nothing else is left.
TEST(Create, AReplaceThatCannotCompleteLeavesTheOldSeaWhole) {
    const std::string folder = work_folder("replace held");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    const std::string old_sea = folder + "\\data.exe";
    write_file(old_sea, "old SEA");
    HANDLE holder = CreateFileA(old_sea.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    builder b;
    fill_general(b, archive, ArchiveFolder, folder + "\\out");
    ASSERT_TRUE(guidriver::set_check(b.general(), kReplace, true));
    b.click_create();
    const box shown = answer_box(b.pid());
    CloseHandle(holder);
    EXPECT_EQ(shown.caption, created_caption);
    EXPECT_EQ(shown.text, folder + "\\data_1.exe");
    EXPECT_EQ(read_file(old_sea), "old SEA");
    expect_sea(folder + "\\data_1.exe", read_file(archive), folder + "\\out");
    EXPECT_EQ(matching(folder, "*.exe").size(), 2u);
    EXPECT_TRUE(matching(folder, ".~*").empty()) << "the copy beside the target was left";
}

TEST(Create, AConvertedArchiveThatCannotBeRemovedIsKeptAndReported) {
    const std::string folder = work_folder("read-only archive");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    ASSERT_TRUE(SetFileAttributesA(archive.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string archive_bytes = read_file(archive);
    builder b;
    fill_general(b, archive, ConvertArchive, folder + "\\out");
    b.click_create();
    const box shown = answer_box(b.pid());
    EXPECT_EQ(shown.caption, created_caption);
    EXPECT_EQ(shown.text.rfind(folder + "\\data.exe\n\nThe archive " + archive + " could not be removed.\n", 0), 0u)
        << shown.text;
    EXPECT_GT(shown.text.size(), shown.text.find("removed.\n") + 9) << "the system's text follows";
    EXPECT_EQ(read_file(archive), archive_bytes) << "the archive is kept";
    expect_sea(folder + "\\data.exe", archive_bytes, folder + "\\out");
    SetFileAttributesA(archive.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Create, AStreamErrorIsShownAndTheArchiveKept) {
    // Converting an archive whose reads come up short: the read error is
    // shown, no SEA and no temporary SEA remain, the archive is untouched.
    const std::string folder = work_folder("unreadable");
    const std::string archive = fixture("short_read.zip");
    ASSERT_TRUE(exists(archive));
    const std::size_t temporaries = temporary_seas();
    builder b;
    fill_general(b, archive, ConvertArchive, folder + "\\out");
    b.click_create();
    const box shown = answer_box(b.pid());
    EXPECT_EQ(shown.caption, failed_caption);
    // The check before the SEA reads the archive first, and finds no archive.
    EXPECT_EQ(shown.text.rfind("The archive " + archive + " cannot be read as a ZIP or QVX5 archive:\n", 0), 0u)
        << shown.text;
    EXPECT_TRUE(b.settle());
    EXPECT_TRUE(no_box(b.pid())) << "a success message followed";
    EXPECT_TRUE(exists(archive));
    EXPECT_FALSE(exists(fixture("short_read.exe")));
    EXPECT_TRUE(guidriver::wait_until([&] { return temporary_seas() == temporaries; }, 5000))
        << "a temporary SEA was left behind";
}

TEST(Create, AnArchiveThatCannotBeOpenedIsShown) {
    // A folder named like a ZIP passes the extension test but is no archive
    // file.
    const std::string folder = work_folder("folderzip");
    const std::string archive = folder + "\\data.zip";
    CreateDirectoryA(archive.c_str(), nullptr);
    const std::size_t temporaries = temporary_seas();
    builder b;
    fill_general(b, archive, ArchiveFolder, folder + "\\out");
    b.click_create();
    const box shown = answer_box(b.pid());
    EXPECT_EQ(shown.caption, failed_caption);
    EXPECT_EQ(shown.text, "The archive must be a ZIP file (.zip) or a QVX5 file (.qvx):\n" + archive +
                              "\n\nName such an archive on the General panel and press Create again.");
    EXPECT_TRUE(b.settle());
    EXPECT_TRUE(no_box(b.pid()));
    EXPECT_TRUE(matching(folder, "*.exe").empty());
    EXPECT_TRUE(guidriver::wait_until([&] { return temporary_seas() == temporaries; }, 5000))
        << "a temporary SEA was left behind";
}

TEST(Create, AFailedCopyToTheTargetIsReported) {
    // The desktop shell folder names a file, so the SEA cannot be copied
    // there: the failure is reported instead of the success message.
    const std::string folder = work_folder("copyfails");
    const std::string archive = folder + "\\data.zip";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    const std::string not_a_folder = folder + "\\desktop";
    write_file(not_a_folder, "a file, not a folder");
    const std::size_t temporaries = temporary_seas();
    desktop_override desktop(not_a_folder);
    builder b;
    fill_general(b, archive, Desktop, folder + "\\out");
    b.click_create();
    const box shown = answer_box(b.pid());
    EXPECT_EQ(shown.caption, failed_caption);
    EXPECT_EQ(shown.text.rfind("The SEA could not be written to " + not_a_folder + "\\data.exe.", 0), 0u) << shown.text;
    EXPECT_TRUE(b.settle());
    EXPECT_TRUE(no_box(b.pid()));
    EXPECT_TRUE(guidriver::wait_until([&] { return temporary_seas() == temporaries; }, 5000))
        << "a temporary SEA was left behind";
}
// Two entries Windows would put into one file (names that differ in letter
// case only, as zipfile writes them): the creator is asked, with the pair
// named; No makes no SEA, Yes makes it; a quiet build makes it unasked.
TEST(Create, EntriesThatShareAFileAreTheCreatorsCall) {
    const std::string folder = work_folder("case pair");
    const std::string archive = folder + "\\data.zip";
    write_file(folder + "\\make_pair.py", "import zipfile\nwith zipfile.ZipFile('data.zip', 'w') as z:\n"
                                           "    z.writestr('Read.me', 'first')\n    z.writestr('READ.ME', 'second')\n");
    ASSERT_EQ(guidriver::run_on_host("cd '" + guidriver::unix_path(folder) + "' && /usr/bin/python3 make_pair.py", folder),
              0);
    const std::size_t temporaries = temporary_seas();
    builder b;
    ASSERT_TRUE(b.started());
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        fill_general(b, archive, ArchiveFolder, folder + "\\out");
        b.click_create();
        HWND question = guidriver::wait_message_box(b.pid());
        ASSERT_TRUE(question);
        EXPECT_EQ(guidriver::text(question), "SEA Warning");
        EXPECT_EQ(guidriver::message_box_text(question),
                  "Windows would put these entries of " + archive +
                      " into one file (their names differ only in letter case or in trailing dots or blanks); the "
                      "recipient keeps one of each pair:\n\n\"Read.me\" and \"READ.ME\"\n\nCreate the SEA anyway?");
        EXPECT_TRUE(guidriver::click(question, yes ? IDYES : IDNO));
        ASSERT_TRUE(guidriver::wait_gone(question));
        if (yes) {
            const box closing = answer_box(b.pid());
            EXPECT_EQ(closing.caption, created_caption);
            EXPECT_EQ(closing.text, folder + "\\data.exe");
        } else {
            EXPECT_TRUE(b.settle());
            EXPECT_TRUE(no_box(b.pid())) << "No ends the Create without another word";
        }
        EXPECT_EQ(exists(folder + "\\data.exe"), yes);
        EXPECT_EQ(temporary_seas(), temporaries) << "a temporary SEA was left behind";
    }
    guidriver::click(b.main(), IDCANCEL);
    EXPECT_EQ(b.program().wait_exit(), 0u);

    // Quietly: made without a question.
    DeleteFileA((folder + "\\data.exe").c_str());
    write_profile("Pair", {"Tolvex Profile, 1.0.0", "PANEL_ID=prop",
                           "SEA_TARGET=Place created SEA in same folder as archive", "REPLACE_EXISTING_SEA=CHECKED",
                           "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED", "CREATE_PATH_IF_REQUIRED=CHECKED",
                           "EXPANSION_PATH=" + folder + "\\out", "PANEL_END"});
    guidriver::process quiet(quoted(tolvex_exe()) + " " + quoted(archive) + " -quiet -profile Pair");
    EXPECT_EQ(quiet.wait_exit(), 0u);
    EXPECT_TRUE(exists(folder + "\\data.exe"));
}
#endif  // ZIP_STUB

TEST(Create, ACreateThatCannotStartLeavesNoFiles) {
    // A folder in the archive field enables Create but fails at the
    // extension test; a .QVX archive fails while its stub is missing. Each
    // says so; nothing is written.
    const std::string folder = work_folder("silent");
    const std::string subfolder = folder + "\\archive.zip.d";
    CreateDirectoryA(subfolder.c_str(), nullptr);
    std::vector<std::string> archives = {subfolder};
#ifndef QVX5_STUB
    write_file(folder + "\\notes.QvX", "not really an archive");
    archives.push_back(folder + "\\notes.QvX");
#endif
    const std::size_t temporaries = temporary_seas();
    builder b;
    for (const std::string& archive : archives) {
        fill_general(b, archive, ArchiveFolder, folder + "\\out");
        EXPECT_TRUE(guidriver::enabled(b.main(), IDOK)) << archive;
        b.click_create();
        EXPECT_EQ(answer_box(b.pid()).caption, failed_caption) << archive;
    }
    EXPECT_TRUE(matching(folder, "*.exe").empty());
    EXPECT_TRUE(guidriver::wait_until([&] { return temporary_seas() == temporaries; }, 5000))
        << "a temporary SEA was left behind";
}

}  // namespace
