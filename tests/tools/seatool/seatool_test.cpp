// The seatool command line on a SEA made by seamaker: info shows the block
// and its fields, extract finds the archive after it, and failures exit
// non-zero with the error text.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path build = TOLVEX_BINARY_DIR;
const fs::path fixtures = TOLVEX_FIXTURES;
const fs::path work = build / "tests/tools/seatool/work";

struct run_result {
    int status;
    std::string output;  // standard output and standard error
};

run_result run(const std::string& arguments) {
    const std::string command = (build / "tools/seatool/seatool").string() + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    run_result r{-1, ""};
    if (pipe == nullptr)
        return r;
    std::array<char, 4096> chunk;
    while (std::fgets(chunk.data(), int(chunk.size()), pipe) != nullptr)
        r.output += chunk.data();
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

fs::path make_sea(const char* archive) {
    fs::create_directories(work);
    const fs::path stub = work / "stub.bin";
    std::ofstream(stub, std::ios::binary) << std::string(4096, '\0');
    const fs::path sea = work / (std::string(archive) + ".exe");
    const std::string command = (build / "tools/seamaker/seamaker").string() + " --stub " + stub.string() +
                                " --archive " + (fixtures / archive).string() + " --out " + sea.string() +
                                " --title 'Tool test' --create-path";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return sea;
}

TEST(Seatool, InfoShowsTheSettingsBlock) {
    const fs::path sea = make_sea("infozip_deflated.zip");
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
    const fs::path sea = make_sea("infozip_encrypted.zip");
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
    EXPECT_NE(r.output.find("seatool: format::zip::archive exception: unsafe entry name \"../evil.txt\"."),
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

}  // namespace
