// What the check before a SEA finds in archives as creators bring them:
// entries the stub would refuse (by method, by name), archives that cannot
// be listed, and entries Windows would put into one file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assembly/preflight.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qvx5/maker.h"

namespace {

namespace fs = std::filesystem;
using assembly::preflight_findings;

// Every archive these tests make goes into this one folder under the build tree, so each case
// gives its archive a file name of its own.
const fs::path work = fs::path(TOLVEX_BINARY_DIR) / "tests/assembly/work";

// A ZIP by Python's zipfile holding one small file per name, as given
// (zipfile writes any name, as careless writers do).
fs::path python_zip(const std::string& file, const std::vector<std::string>& names) {
    // The folder is made here because this helper may run first. Each run writes make.py into it
    // and runs it with python3; a nonzero exit marks the test failed but still returns the path.
    fs::create_directories(work);
    const fs::path out = work / file;
    std::string list;
    // Each name becomes a quoted Python literal and a comma, so {"a", "b"} gives 'a','b', and the
    // trailing comma is allowed inside the script's list brackets.
    for (const std::string& name : names)
        list += "'" + name + "',";
    // writestr stores each name as given, with "data of " plus the name as content, so names like
    // "../up.txt" or "con.txt" reach the archive unchanged.
    const std::string script = "import zipfile\nwith zipfile.ZipFile('" + out.string() +
                               "', 'w', zipfile.ZIP_DEFLATED) as z:\n    for n in [" + list +
                               "]: z.writestr(n, 'data of ' + n)\n";
    std::ofstream(work / "make.py") << script;
    EXPECT_EQ(std::system(("python3 '" + (work / "make.py").string() + "'").c_str()), 0) << file;
    return out;
}

// A ZIP by 7-Zip of two files, one compressed with `method`.
fs::path sevenzip_zip(const std::string& file, const std::string& method) {
    // Each archive gets its own source folder, emptied first, so files left from an earlier run
    // never join it.
    const fs::path folder = work / (file + ".d");
    fs::remove_all(folder);
    fs::create_directories(folder / "docs");
    std::ofstream(folder / "docs/manual.txt") << std::string(5000, 'm');
    std::ofstream(folder / "plain.txt") << "plain";
    // The old archive is removed because 7zz a adds to an existing archive rather than starting a
    // new one.
    fs::remove(work / file);
    // Two runs inside the source folder: docs/manual.txt with -m0 set to the method under test,
    // then plain.txt with the default method, so only the manual carries that method. The relative
    // paths make the entry names docs/manual.txt and plain.txt.
    const std::string line = "cd '" + folder.string() + "' && 7zz a -bso0 -bsp0 -tzip -m0=" + method + " '" +
                             (work / file).string() + "' docs/manual.txt >/dev/null && 7zz a -bso0 -bsp0 -tzip '" +
                             (work / file).string() + "' plain.txt >/dev/null";
    EXPECT_EQ(std::system(line.c_str()), 0) << file;
    return work / file;
}

// Binary mode keeps the bytes as they are, and an empty vector gives the empty file that the
// empty.zip case needs.
fs::path write_bytes(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(work);
    std::ofstream(work / file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return work / file;
}

std::vector<std::uint8_t> read_bytes(const fs::path& file) {
    return test_support::file_bytes(file);
}

// The first `tenths` tenths of an archive, as a download cut off there.
fs::path cut_off(const fs::path& whole, const std::string& file, std::size_t tenths) {
    std::vector<std::uint8_t> bytes = read_bytes(whole);
    // Integer arithmetic: a 1000-byte archive cut at 8 tenths keeps 1000 * 8 / 10 = 800 bytes.
    bytes.resize(bytes.size() * tenths / 10);
    return write_bytes(file, bytes);
}

// Builds a yo::file from the UTF-8 path and opens its data before preflight_archive sees it. Every
// case in these tests goes through this one helper.
preflight_findings check(const fs::path& archive) {
    yo::file file{yo::path(any::string::from_utf8(archive.string()))};
    file.data().open();
    return assembly::preflight_archive(file);
}

using test_support::qvx5_maker;
using test_support::windows_item;

// Each name goes through windows_item, and each file holds "data of " plus its name, as in
// python_zip, so the QVX5 cases mirror the ZIP ones.
fs::path qvx5_archive(const std::string& file, const std::vector<std::string>& names) {
    qvx5_maker maker;
    for (const std::string& name : names)
        maker.file(windows_item(name), "data of " + name);
    return write_bytes(file, maker.finish());
}

// Refusals are compared as a whole list, in archive order and worded as the stub words them. A
// readable archive leaves unreadable empty, and expands() is true exactly when the list is empty.
// The BZip2 case shows that a method the stub reads is not refused.
TEST(Preflight, FindsWhatTheStubWouldRefuse) {
    struct refusal_case {
        fs::path archive;
        std::vector<std::string> refusals;  // as the stub would say them, in archive order
        const char* why;
    } cases[] = {
        {python_zip("fine.zip", {"a.txt", "docs/b.txt", "docs/"}), {}, "nothing to refuse"},
        {sevenzip_zip("ppmd.zip", "PPMd"), {"docs/manual.txt: PPMd (method 98) is not supported"},
         "7-Zip's PPMd: the entry and the method"},
        {sevenzip_zip("bzip2.zip", "BZip2"), {}, "a method the stub reads"},
        {python_zip("parent.zip", {"ok.txt", "../up.txt"}), {"unsafe entry name \"../up.txt\""},
         "a name that leaves the destination"},
        {python_zip("device.zip", {"con.txt", "docs/aux"}),
         {"unsafe entry name \"con.txt\"", "unsafe entry name \"docs/aux\""}, "device names, with an extension too"},
        {python_zip("dots.zip", {"...", "docs/. ./x.txt"}),
         {"unsafe entry name \"...\"", "unsafe entry name \"docs/. ./x.txt\""}, "names only of dots and blanks"},
        {python_zip("drive.zip", {"c:/x.txt", "a:b.txt"}),
         {"unsafe entry name \"c:/x.txt\"", "unsafe entry name \"a:b.txt\""}, "a drive, a stream"},
        {qvx5_archive("device.qvx", {"fine.txt", "con.txt", "nul"}),
         {"unsafe entry name \"con.txt\"", "unsafe entry name \"nul\""}, "QVX5: device names"},
        {qvx5_archive("dots.qvx", {". .", "x.txt"}), {"unsafe entry name \". .\""},
         "QVX5: a name of dots and blanks (its own folder)"},
    };
    for (const refusal_case& c : cases) {
        const preflight_findings found = check(c.archive);
        EXPECT_EQ(found.unreadable, "") << c.why;
        EXPECT_EQ(found.refusals, c.refusals) << c.why;
        EXPECT_EQ(found.expands(), c.refusals.empty()) << c.why;
    }
}

// An archive that cannot be listed yields only a non-empty unreadable text. expands() is then
// false, and refusal_lines gives that text alone rather than a list of entries.
TEST(Preflight, AnArchiveThatCannotBeListedIsNamedSo) {
    fs::create_directories(work);
    std::ofstream(work / "text.zip") << "not an archive at all, only some words in a file named .zip\n";
    // The whole archives are made first so cut_off has something to cut: the ZIP at 8 tenths, the
    // QVX5 at 7.
    const fs::path zip = python_zip("whole.zip", {"a.txt", "b.txt"});
    const fs::path qvx5 = qvx5_archive("whole.qvx", {"a.txt", "b.txt"});
    struct unreadable_case {
        fs::path archive;
        const char* why;
    } cases[] = {
        {work / "text.zip", "not an archive"},
        {cut_off(zip, "cut.zip", 8), "a ZIP cut off: its end record is missing"},
        {write_bytes("empty.zip", {}), "an empty file"},
        {cut_off(qvx5, "cut.qvx", 7), "a QVX5 archive cut off"},
    };
    for (const unreadable_case& c : cases) {
        const preflight_findings found = check(c.archive);
        EXPECT_NE(found.unreadable, "") << c.why;
        EXPECT_FALSE(found.expands()) << c.why;
        EXPECT_EQ(assembly::refusal_lines(found, 10), found.unreadable) << c.why;
    }
}

// A clash pairs two entries that Windows takes as one path: names differing only in letter case (é
// against É too) or by trailing dots and blanks. Each pair is the earlier entry, then the later.
// Because of this, x.txt appears in two pairs. The archive still expands, so expands() stays true.
// "Docs/" and "docs/" are the same folder, so they are not a clash.
TEST(Preflight, FindsEntriesWindowsPutsIntoOneFile) {
    using pairs = std::vector<std::pair<std::string, std::string>>;
    struct clash_case {
        fs::path archive;
        pairs clashes;
        const char* why;
    } cases[] = {
        {python_zip("case.zip", {"Read.me", "docs/x", "READ.ME"}), {{"Read.me", "READ.ME"}}, "letter case"},
        {python_zip("folders.zip", {"Docs/a.txt", "docs/A.TXT", "docs/b.txt"}), {{"Docs/a.txt", "docs/A.TXT"}},
         "letter case in a folder's name too"},
        {python_zip("trailing.zip", {"x.txt", "x.txt.", "x.txt ", "y"}),
         {{"x.txt", "x.txt."}, {"x.txt", "x.txt "}}, "trailing dots and blanks"},
        {python_zip("latin.zip", {"\xc3\xa9t\xc3\xa9.txt", "\xc3\x89T\xc3\x89.txt"}),
         {{"\xc3\xa9t\xc3\xa9.txt", "\xc3\x89T\xc3\x89.txt"}}, "letters beyond ASCII"},
        {python_zip("samefolder.zip", {"Docs/", "docs/", "docs/a"}), {}, "two folders of one name are one folder"},
        {qvx5_archive("case.qvx", {"A.txt", "a.txt"}), {{"A.txt", "a.txt"}}, "QVX5"},
    };
    for (const clash_case& c : cases) {
        const preflight_findings found = check(c.archive);
        EXPECT_TRUE(found.expands()) << c.why << ": the stub expands them, one over the other";
        EXPECT_EQ(found.clashes, c.clashes) << c.why;
    }
}

// The box names ten entries and says how many more there are.
TEST(Preflight, TextsNameTenEntriesAndCountTheRest) {
    // Twelve device names give twelve refusals. With a limit of 10, refusal_lines puts one name
    // per line, then a last line that counts the rest: 12 - 10 = 2.
    const preflight_findings found = check(python_zip("many.zip", {"nul", "com1", "com2", "com3", "com4", "com5",
                                                                    "com6", "com7", "com8", "com9", "lpt1", "lpt2"}));
    ASSERT_EQ(found.refusals.size(), 12u);
    const std::string text = assembly::refusal_lines(found, 10);
    EXPECT_EQ(text.substr(0, text.find('\n')), "unsafe entry name \"nul\"");
    EXPECT_NE(text.find("unsafe entry name \"com9\""), std::string::npos) << "the tenth is shown";
    EXPECT_EQ(text.find("lpt1"), std::string::npos) << "the eleventh is not";
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "... and 2 more");
    // With the limit equal to the count, no counting line is added.
    EXPECT_EQ(assembly::refusal_lines(found, 12).find("more"), std::string::npos);

    const preflight_findings clash = check(python_zip("clash.zip", {"a", "A"}));
    // Each clash pair is written as both names quoted and joined by "and".
    EXPECT_EQ(assembly::clash_lines(clash, 10), "\"a\" and \"A\"");
}

}  // namespace
