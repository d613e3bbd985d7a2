// The seatool command line on a SEA made by seamaker: info shows the block
// and its fields, extract finds the archive after it, and failures exit
// non-zero with the error text; QVX5 archives made by seatool come back
// as they went in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/file_bytes.h"
#include "tests/tools/seatool/seatool_run.h"

namespace fs = std::filesystem;

namespace {

using namespace seatool_test;

const fs::path work = build / "tests/tools/seatool/work";

std::string read_bytes(const fs::path& p) {
    return test_support::file_bytes<std::string>(p);
}

fs::path make_sea(const fs::path& archive) {
    fs::create_directories(work);
    const fs::path stub = work / "stub.bin";
    std::ofstream(stub, std::ios::binary) << std::string(4096, '\0');
    const fs::path sea = work / (archive.filename().string() + ".exe");
    const std::string command = (build / "tests/support/seamaker/seamaker").string() + " --stub " + stub.string() +
                                " --archive " + archive.string() + " --out " + sea.string() +
                                " --title 'Tool test' --create-path";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return sea;
}

TEST(Seatool, InfoShowsTheSettingsBlock) {
    const fs::path sea = make_sea(fixtures / "infozip_deflated.zip");
    const run_result r = run("info " + sea.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("settings block at offset 4096"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("verifies"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("dialog title           \"Tool test\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("create path            yes"), std::string::npos) << r.output;

    const run_result plain = run("info " + (fixtures / "infozip_stored.zip").string());
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(plain.output.find("no settings block"), std::string::npos) << plain.output;
}

TEST(Seatool, ExtractsTheArchiveOfASeaAndReportsErrors) {
    const fs::path sea = make_sea(fixtures / "infozip_encrypted.zip");
    const fs::path out = work / "out";
    fs::remove_all(out);
    run_result r = run("extract --password secret " + sea.string() + " " + out.string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(out / "docs/deep/nested/text.txt"));

    // --skip keeps an existing file, the default replaces it.
    std::ofstream(out / "hello.txt") << "mine";
    EXPECT_EQ(run("extract --skip --password secret " + sea.string() + " " + out.string()).status, 0);
    EXPECT_EQ(fs::file_size(out / "hello.txt"), 4u);
    EXPECT_EQ(run("extract --overwrite --password secret " + sea.string() + " " + out.string()).status, 0);
    EXPECT_EQ(fs::file_size(out / "hello.txt"), 15u);

    r = run("extract " + (fixtures / "evil_parent.zip").string() + " " + (work / "evil").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("seatool: unsafe entry name \"../evil.txt\"\n"),
              std::string::npos)
        << r.output;

    // Absolute paths, and bytes in front of the archive that no settings
    // block explains: extracted, with a warning.
    r = run("extract " + (fixtures / "infozip_prefixed.zip").string() + " " + (work / "prefixed").string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("seatool: warning: 3000 bytes in front of the archive"), std::string::npos) << r.output;
    EXPECT_EQ(fs::file_size(work / "prefixed/hello.txt"), fs::file_size(fixtures / "sample/hello.txt"));

    // Names beyond ASCII come out as UTF-8, the host's file names.
    r = run("extract " + (fixtures / "7zz_unicode.zip").string() + " " + (work / "unicode").string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(work / "unicode" / "\u65e5\u672c\u8a9e.txt"));

    EXPECT_EQ(run("extract").status, 2);
}

// AES entries take --password as traditional ones do: a SEA of 7-Zip's
// AES-256 archive comes back as the tree, an archive mixing both ciphers
// with one password; a wrong password is status 3 and writes nothing.
TEST(Seatool, AesArchivesTakeThePasswordLikeTraditionalOnes) {
    const fs::path sea = make_sea(fixtures / "7zz_aes256_deflated.zip");
    const fs::path out = work / "aes";
    fs::remove_all(out);
    run_result r = run("extract --quiet --password secret " + sea.string() + " " + out.string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(tree_difference(fixtures / "tree", out, false), "");  // ZIP folders keep no time

    fs::remove_all(out);
    r = run("extract --quiet --password secret " + (fixtures / "7zz_aes_mixed.zip").string() + " " + out.string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_bytes(out / "docs/deep/nested/text.txt"), read_bytes(fixtures / "tree/docs/deep/nested/text.txt"));
    EXPECT_EQ(read_bytes(out / "docs/readme.md"), read_bytes(fixtures / "tree/docs/readme.md"));

    fs::remove_all(out);
    r = run("extract --quiet --password wrong " + sea.string() + " " + out.string());
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_EQ(r.output, "seatool: wrong or missing password; give it with --password\n");
    std::size_t files = 0;
    if (fs::exists(out)) {
        for (const auto& e : fs::recursive_directory_iterator(out))
            files += e.is_regular_file();
    }
    EXPECT_EQ(files, 0u);
}

// A folder below the destination that is a link (anyone who can write to a
// shared destination can place one) is not followed by either reader: the
// entry is refused and nothing lands where the link leads. Archives by
// Info-ZIP and by seatool.
TEST(Seatool, ExtractionFollowsNoLinkBelowTheDestination) {
    const fs::path base = work / "links";
    fs::remove_all(base);
    fs::create_directories(base / "tree/sub");
    std::ofstream(base / "tree/sub/evil.txt") << "evil";
    ASSERT_EQ(run_command("cd " + (base / "tree").string() + " && zip -q -r ../links.zip sub").status, 0);
    ASSERT_EQ(run("qvx5 create " + (base / "links.qvx").string() + " " + (base / "tree/sub").string()).status, 0);
    fs::create_directories(base / "outside");
    for (const char* archive : {"links.zip", "links.qvx"}) {
        const fs::path destination = base / (std::string("into_") + archive);
        fs::create_directories(destination);
        fs::create_directory_symlink("../outside", destination / "sub");
        const run_result r = run("extract " + (base / archive).string() + " " + destination.string());
        EXPECT_EQ(r.status, 1) << archive << "\n" << r.output;
        EXPECT_NE(r.output.find("seatool: unsafe entry name \"sub"), std::string::npos) << archive << "\n" << r.output;
    }
    EXPECT_TRUE(fs::is_empty(base / "outside"));
}

// One folder entry of 32767 levels, longer than any path the system takes:
// refused at once, as an unsafe name, with nothing made for it.
TEST(Seatool, AFolderEntryDeeperThanAnyPathIsRefused) {
    const fs::path base = work / "deep";
    fs::remove_all(base);
    fs::create_directories(base / "out");
    const fs::path archive = base / "deep.zip";
    ASSERT_EQ(run_command("/usr/bin/python3 -c \"import sys, zipfile; "
                          "z = zipfile.ZipFile(sys.argv[1], 'w'); z.writestr('a/' * 32767, b''); z.close()\" " +
                          archive.string())
                  .status,
              0);
    const run_result r = run("extract " + archive.string() + " " + (base / "out").string());
    EXPECT_EQ(r.status, 1) << r.output.substr(0, 200);
    EXPECT_EQ(r.output.find("seatool: unsafe entry name \"a/a/a/"), 0u) << r.output.substr(0, 200);
    EXPECT_TRUE(fs::is_empty(base / "out"));
}

// Errors read as a Linux user expects: the path as given (relative or
// absolute, with slashes), the system's words without their number, no
// class names; a password failure says how to give one.
TEST(Seatool, SaysWhatWentWrongInTheHostsWords) {
    fs::create_directories(work);
    std::ofstream(work / "a file") << "in the way";
    const fs::path qvx5_locked = work / "locked.qvx";
    ASSERT_EQ(run("qvx5 create --password secret " + qvx5_locked.string() + " " + (fixtures / "tree").string()).status,
              0);
    const std::string in_work = "cd " + work.string() + " && ";
    const std::string seatool = (build / "tools/seatool/seatool").string();
    struct error_case {
        std::string command;
        int status;
        std::string error;  // standard error, whole
        const char* reason;
    } cases[] = {
        {in_work + seatool + " extract nothere.zip out", 1,
         "seatool: cannot open nothere.zip: No such file or directory\n", "a relative path, as given"},
        {seatool + " list " + (work / "nowhere/x.zip").string(), 1,
         "seatool: cannot open " + (work / "nowhere/x.zip").string() + ": No such file or directory\n",
         "an absolute path keeps its slashes"},
        {seatool + " extract " + (fixtures / "infozip_stored.zip").string() + " '" + (work / "a file/out").string() +
             "'",
         1, "seatool: cannot create " + (work / "a file/out").string() + "\n", "a destination under a file"},
        {seatool + " extract " + (fixtures / "infozip_encrypted.zip").string() + " " + (work / "locked").string() +
             " </dev/null",
         3, "seatool: wrong or missing password; give it with --password\n", "no password, ZIP"},
        {seatool + " test --password wrong " + qvx5_locked.string(), 3,
         "seatool: wrong or missing password; give it with --password\n", "a wrong password, QVX5"},
        {seatool + " extract " + (fixtures / "7zz_ppmd.zip").string() + " " + (work / "ppmd").string(), 1,
         "seatool: docs/deep/nested/text.txt: PPMd (method 98) is not supported\n", "the entry and its method named"},
        {seatool + " info " + (work / "nothere.exe").string(), 1,
         "seatool: cannot open " + (work / "nothere.exe").string() + ": No such file or directory\n", "info"},
        {seatool + " qvx5 create " + (work / "none.qvx").string() + " " + (work / "missing").string(), 1, "",
         "create names what is missing (checked below)"},
    };
    for (const error_case& c : cases) {
        const run_result r = run_command("(" + c.command + " 2>&1 >/dev/null)");  // standard error alone
        EXPECT_EQ(r.status, c.status) << c.reason << "\n" << r.output;
        if (!c.error.empty()) {
            EXPECT_EQ(r.output, c.error) << c.reason;
        }
        EXPECT_EQ(r.output.find("exception"), std::string::npos) << c.reason << "\n" << r.output;
        EXPECT_EQ(r.output.find('\\'), std::string::npos) << c.reason << "\n" << r.output;
    }

    const run_result help = run("--help");
    EXPECT_EQ(help.status, 0);
    ASSERT_FALSE(help.output.empty());
    EXPECT_EQ(help.output.back(), '\n') << "--help ends with a line end";
}

// A QVX5 archive of the ZIP reader's tree (a name above ASCII, an empty
// file and folder, 200 KB of noise, a read-only file), made by seatool,
// shown by info and extracted alone and behind a SEA's block.
TEST(Seatool, MakesQvx5ArchivesAndReadsThemBack) {
    const fs::path tree = work / "qvx5 tree";
    fs::remove_all(tree);
    fs::copy(fixtures / "tree", tree, fs::copy_options::recursive);
    const fs::path locked = tree / "docs/readme.md";
    fs::last_write_time(locked, fs::last_write_time(fixtures / "tree/docs/readme.md"));
    fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(fixtures / "tree"))
        fs::last_write_time(tree / fs::relative(e.path(), fixtures / "tree"), fs::last_write_time(e.path()));

    const fs::path archive = work / "tree.qvx";
    run_result r = run("qvx5 create --comment 'made by the test' " + archive.string() + " '" + tree.string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;

    r = run("info " + archive.string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("QVX5 archive at offset 0"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  file   qvx5 tree/caf\xC3\xA9.txt"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  folder qvx5 tree/empty folder"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  comment \"made by the test\""), std::string::npos) << r.output;

    const fs::path sea = make_sea(archive);
    for (const fs::path& source : {archive, sea}) {
        const fs::path out = work / "qvx5 out";
        fs::remove_all(out);
        r = run("extract " + source.string() + " '" + out.string() + "'");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(tree_difference(tree, out / "qvx5 tree"), "") << source;
    }

    EXPECT_EQ(run("qvx5 create " + archive.string()).status, 2) << "no PATH";
    r = run("qvx5 create " + (work / "none.qvx").string() + " " + (work / "missing").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(work / "none.qvx")) << "a failed archive is removed";
}

// Every method, with and without a password, round-trips; a wrong or
// missing password is exit status 3 and leaves nothing behind. The method
// 13 rows past the first take the small sample folder: the tree's 2 MB
// take seconds at the sanitized build's ISP speed and show nothing more
// about the options.
TEST(Seatool, Qvx5MethodsAndPasswords) {
    struct method_case {
        const char* options;
        const char* password;  // for extract, or nullptr
        const char* folder;    // in the fixtures
    };
    const method_case cases[] = {
        {"--method 0", nullptr, "tree"},
        {"--method 13", nullptr, "tree"},
        {"--method 13 --level 1", nullptr, "sample"},
        {"--method 13 --level 9", nullptr, "sample"},
        {"--method 15", nullptr, "tree"},
        {"--method 15 --password 'p w'", "'p w'", "tree"},
        {"--method 13 --password secret", "secret", "sample"},
        {"--password secret", "secret", "sample"},
    };
    for (const method_case& c : cases) {
        const fs::path archive = work / "methods.qvx";
        run_result r = run(std::string("qvx5 create ") + c.options + " " + archive.string() + " " +
                           (fixtures / c.folder).string());
        ASSERT_EQ(r.status, 0) << c.options << r.output;
        const fs::path out = work / "methods out";
        fs::remove_all(out);
        const std::string password = c.password ? std::string("--password ") + c.password + " " : "";
        r = run("extract --quiet " + password + archive.string() + " '" + out.string() + "'");
        ASSERT_EQ(r.status, 0) << c.options << r.output;
        EXPECT_EQ(tree_difference(fixtures / c.folder, out / c.folder, false), "") << c.options;
        if (c.password) {
            fs::remove_all(out);
            r = run("extract --quiet --password wrong " + archive.string() + " '" + out.string() + "'");
            EXPECT_EQ(r.status, 3) << c.options << r.output;
            EXPECT_NE(r.output.find("wrong or missing password"), std::string::npos) << r.output;
            EXPECT_FALSE(fs::exists(out / c.folder)) << c.options;
        }
    }
    EXPECT_EQ(run("qvx5 create --method 8 " + (work / "m.qvx").string() + " " + (fixtures / "tree").string()).status,
              2);
}

// A level outside 1 to 9 is a usage error that says what --level takes,
// and makes no archive.
TEST(Seatool, Qvx5RefusesABadLevel) {
    struct level_case {
        const char* options;
        const char* why;
    };
    const level_case cases[] = {
        {"--level 0", "below the fastest"},
        {"--level 10", "beyond the smallest"},
        {"--level x", "not a number"},
        {"--level -1", "negative"},
        {"--level ''", "empty"},
    };
    const fs::path archive = work / "level.qvx";
    for (const level_case& c : cases) {
        const run_result r = run(std::string("qvx5 create --method 13 ") + c.options + " " + archive.string() + " " +
                                 (fixtures / "tree").string());
        EXPECT_EQ(r.status, 2) << c.why;
        EXPECT_NE(r.output.find("--level takes a number from 1 (fastest) to 9 (smallest)"), std::string::npos)
            << c.why << ": " << r.output;
        EXPECT_FALSE(fs::exists(archive)) << c.why;
    }
    const run_result r = run("qvx5 create --method 13 " + archive.string() + " " + (fixtures / "tree").string() +
                             " --level");
    EXPECT_EQ(r.status, 2) << "no value";
    EXPECT_FALSE(fs::exists(archive)) << "no value";
}

TEST(Seatool, ExtractsZip64ArchivesBehindASettingsBlock) {
    struct zip64_case {
        const char* archive;
        const char* why;
        const char* extracted;  // a file that must come out, relative to the destination
        const char* source;     // what it was made from, relative to the fixtures
    } cases[] = {
        {"python_zip64_all.zip", "ZIP64 fields in both headers, ZIP64 end record", "docs/deep/nested/text.txt",
         "tree/docs/deep/nested/text.txt"},
        {"python_zip64_stream.zip", "8-byte-size data descriptors", "docs/deep/nested/noise.bin",
         "tree/docs/deep/nested/noise.bin"},
        {"infozip_stdin_zip64.zip", "zip's default output to a pipe (the entry \"-\" takes the SEA's stem)",
         "infozip_stdin_zip64.zip", "tree/docs/deep/nested/text.txt"},
    };
    for (const auto& c : cases) {
        const fs::path sea = make_sea(fixtures / c.archive);
        const fs::path out = work / "zip64" / c.archive;
        fs::remove_all(out);
        const run_result r = run("extract " + sea.string() + " " + out.string());
        EXPECT_EQ(r.status, 0) << c.why << ": " << r.output;
        EXPECT_EQ(read_bytes(out / c.extracted), read_bytes(fixtures / c.source)) << c.why;
    }
}

}  // namespace
