// seatool make run as a program: every failure is one line on standard
// error and status 1 (nothing asks, nothing waits), and the placing rules
// of the profile's SEA target, replace flag and --out. A stand-in stub of
// whole kilobytes is enough for these; the Wine test compares real SEAs
// with the builder's (tests/builder/make_test.cpp).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/tools/seatool/seatool_run.h"

namespace {

using namespace seatool_test;

// Each make_folder removes and rebuilds its own subfolder of this path, so a rerun starts from
// nothing left by an earlier run.
const fs::path work = build / "tests/tools/seatool/make";

// Binary mode writes the "\r\n" line ends unchanged; the temporary stream flushes and closes at
// the end of the statement, before the file is read.
void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::string read(const fs::path& file) {
    return test_support::file_bytes<std::string>(file);
}

// Every profile opens with the header line seatool checks first, and each line ends in CRLF; for
// example, profile({"PANEL_ID=prop", "PANEL_END"}) gives three lines of text.
std::string profile(const std::vector<std::string>& lines) {
    std::string text = "Tolvex Profile, 1.0.0\r\n";
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Single quotes keep a path with spaces as one word for the shell that run_command starts.
std::string quote(const fs::path& path) { return "'" + path.string() + "'"; }

// A fresh folder with a.zip (Info-ZIP's sample), a stub folder and a profile.
struct make_folder {
    fs::path folder, stubs, archive;
    // remove_all comes first because copy_file fails when a.zip is already there from an earlier
    // run.
    explicit make_folder(const std::string& name) : folder(work / name), stubs(folder / "stubs"), archive(folder / "a.zip") {
        fs::remove_all(folder);
        fs::create_directories(stubs);
        fs::copy_file(fixtures / "infozip_sample.zip", archive);
        // A stub of 2048 'S' bytes is whole kilobytes; PlacesTheSeaAsTheProfileSays checks that
        // these same 2048 bytes head each SEA.
        write(stubs / "wendlock_zip.exe", std::string(2048, 'S'));
    }
    // Every call passes --quiet and this folder's stubs; the caller adds the profile, --out and
    // the archive.
    run_result make(const std::string& arguments) const {
        return run("make --quiet --stubs " + quote(stubs) + " " + arguments);
    }
};

// A profile that needs no answer from a person: the SEA goes beside the archive and the expansion
// path is fixed. It serves as the valid profile when a case must fail for another reason.
const std::vector<std::string> beside = {"PANEL_ID=prop", "SEA_TARGET=Place created SEA in same folder as archive",
                                         "EXPANSION_PATH=<Recipient's Desktop>\\out", "PANEL_END"};

TEST(SeatoolMake, FailuresAreOneLineAndStatusOne) {
    make_folder f("failures");
    write(f.folder / "good.txt", profile(beside));
    write(f.folder / "prompt.txt", profile({"PANEL_ID=prop", "PANEL_END"}));
    write(f.folder / "email.txt", profile({"PANEL_ID=emal", "INCLUDE_EMAIL=CHECKED", "PANEL_END"}));
    write(f.folder / "icon.txt", profile({"PANEL_ID=icon", "ICON_FILE=" + (f.folder / "bad.ico").string(), "PANEL_END"}));
    write(f.folder / "bad.ico", "not an icon");
    write(f.folder / "notes.txt", "Just notes\r\n");
    fs::create_directories(f.folder / "empty");
    fs::copy_file(fixtures / "7zz_ppmd.zip", f.folder / "ppmd.zip");  // 7-Zip's PPMd
    // Spaces on both sides let the archive path be appended directly after the profile.
    const std::string good = " --profile " + quote(f.folder / "good.txt") + " ";
    struct {
        const char* why;
        std::string arguments;  // after make --quiet --stubs DIR
        std::string line;
    } cases[] = {
        {"no such archive", good + quote(f.folder / "gone.zip"), "seatool: the archive " + (f.folder / "gone.zip").string() + " was not found\n"},
        {"an archive of another kind", good + quote(f.folder / "notes.txt"),
         "seatool: the archive must be a ZIP file (.zip) or a QVX5 file (.qvx): " + (f.folder / "notes.txt").string() + "\n"},
        {"no such profile", " --profile " + quote(f.folder / "gone.txt") + " " + quote(f.archive),
         "seatool: the profile " + (f.folder / "gone.txt").string() + " could not be read: No such file or directory\n"},
        {"a file that is no profile", " --profile " + quote(f.folder / "notes.txt") + " " + quote(f.archive),
         "seatool: the profile " + (f.folder / "notes.txt").string() +
             " is not a profile file: it does not begin with \"Tolvex Profile, 1.0.0\"\n"},
        {"a target only a person can answer", " --profile " + quote(f.folder / "prompt.txt") + " " + quote(f.archive),
         "seatool: the profile's SEA target is \"Prompt for SEA name and location\", which nothing can answer here; "
         "name the SEA with --out SEA.exe\n"},
        {"an archive the stub could not expand, its entry and method named",
         good + quote(f.folder / "ppmd.zip"),
         "seatool: a SEA of " + (f.folder / "ppmd.zip").string() +
             " would not expand on the recipient's computer:\ndocs/deep/nested/text.txt: PPMd (method 98) is not supported\n"},
        {"a panel the builder would refuse", " --profile " + quote(f.folder / "email.txt") + " " + quote(f.archive),
         "seatool: the profile's E-Mail Notification panel: E-Mail Recipients required.\n"},
        {"an icon file it cannot take as it is", " --profile " + quote(f.folder / "icon.txt") + " " + quote(f.archive),
         "seatool: the profile's SEA Icon panel: The icon file " + (f.folder / "bad.ico").string() +
             " holds no 32x32 image of 32 bits per pixel, the only kind a SEA's icon can be made from without "
             "drawing it. Choose the icon again on the SEA Icon panel and save the profile.\n"},
    };
    // Output is compared whole because run joins standard error to standard output, so each case
    // must produce exactly one line and nothing else.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const run_result r = f.make(c.arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, c.line);
    }
    // No stub in the folder named.
    const run_result r = run("make --quiet --stubs " + quote(f.folder / "empty") + good + quote(f.archive));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "seatool: the ZIP stub wendlock_zip.exe was not found in " + (f.folder / "empty").string() +
                            "; name the folder that holds the stubs with --stubs DIR\n");
    // Status 2 marks a usage error, kept apart from the status 1 of every failure above.
    EXPECT_EQ(run("make --quiet").status, 2) << "no archive is a usage error";
    // Nothing was made by any of them.
    for (const auto& entry : fs::directory_iterator(f.folder))
        EXPECT_NE(entry.path().extension(), ".exe") << entry.path();
}

// REPLACE_EXISTING_SEA=UNCHECKED makes the second run choose a numbered name, a_1.exe, instead of
// replacing a.exe.
TEST(SeatoolMake, PlacesTheSeaAsTheProfileSays) {
    make_folder f("placing");
    const std::string archive_bytes = read(f.archive);
    write(f.folder / "keep.txt", profile({"PANEL_ID=prop", "SEA_TARGET=Place created SEA in same folder as archive",
                                          "REPLACE_EXISTING_SEA=UNCHECKED", "PANEL_END"}));
    write(f.folder / "convert.txt",
          profile({"PANEL_ID=prop", "SEA_TARGET=Convert archive file into self-extracting archive", "PANEL_END",
                   // A plain-text notice: a SEA without rich text.
                   "PANEL_ID=ndlg", "INCLUDE_NOTIFICATION=CHECKED", "NOTIFICATION_MESSAGE_START", "Read me.",
                   "NOTIFICATION_MESSAGE_END", "PANEL_END"}));

    // Kept: the second SEA takes a numbered name; the path is printed.
    for (const char* name : {"a.exe", "a_1.exe"}) {
        // Runs once per expected name: the first run yields a.exe, the second a_1.exe, and each
        // prints only the path it made.
        const run_result r = f.make("--profile " + quote(f.folder / "keep.txt") + " " + quote(f.archive));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, (f.folder / name).string() + "\n");
    }
    // Layout check: the first 2048 bytes are the stub and the last archive_bytes.size() bytes are
    // a.zip; the settings block lies between them.
    const std::string sea = read(f.folder / "a.exe");
    EXPECT_EQ(sea.substr(0, 2048), std::string(2048, 'S')) << "the stub heads the SEA";
    EXPECT_EQ(sea.substr(sea.size() - archive_bytes.size()), archive_bytes) << "the archive ends it, unchanged";
    // Both runs used the same profile and archive, so the numbered copy must match byte for byte.
    EXPECT_EQ(read(f.folder / "a_1.exe"), sea);

    // --out wins over the target, and the archive stays.
    run_result r = f.make("--profile " + quote(f.folder / "convert.txt") + " --out " + quote(f.folder / "out.exe") +
                          " " + quote(f.archive));
    // The convert profile would normally replace the archive, but with --out the SEA goes to
    // out.exe and a.zip must still exist.
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(f.folder / "out.exe"));
    EXPECT_TRUE(fs::exists(f.archive));

    // Converting replaces a.exe and removes the archive once the SEA stands.
    r = f.make("--profile " + quote(f.folder / "convert.txt") + " " + quote(f.archive));
    // Without --out, converting writes a.exe and then deletes a.zip.
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(fs::exists(f.archive));
    // Same profile and archive as out.exe, so the bytes match; they differ from the first SEA
    // because this profile adds an ndlg chunk.
    EXPECT_EQ(read(f.folder / "a.exe"), read(f.folder / "out.exe"));
    EXPECT_NE(read(f.folder / "a.exe"), sea);
    // info confirms the plain-text notice became its own ndlg chunk in the block.
    const run_result info = run("info " + quote(f.folder / "a.exe"));
    EXPECT_NE(info.output.find("chunk \"ndlg\""), std::string::npos) << info.output;
    // rfind with position 0 only tests whether a name begins with ".~SEA", so any such file left
    // in the folder fails the check.
    for (const auto& entry : fs::directory_iterator(f.folder))
        EXPECT_EQ(entry.path().filename().string().rfind(".~SEA", 0), std::string::npos) << "no copy is left";
}

// The help text must name the make, sign and test steps of a release pipeline.
TEST(SeatoolMake, HelpShowsAReleasePipeline) {
    const run_result r = run("make --help");
    EXPECT_EQ(r.status, 0);
    for (const char* step : {"seatool make --profile", "osslsigncode sign", "seatool test"})
        EXPECT_NE(r.output.find(step), std::string::npos) << step;
}

}  // namespace
