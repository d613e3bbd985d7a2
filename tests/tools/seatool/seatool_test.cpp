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

std::string read_bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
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

    EXPECT_EQ(run("extract").status, 2);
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
        const fs::path sea = make_sea(c.archive);
        const fs::path out = work / "zip64" / c.archive;
        fs::remove_all(out);
        const run_result r = run("extract " + sea.string() + " " + out.string());
        EXPECT_EQ(r.status, 0) << c.why << ": " << r.output;
        EXPECT_EQ(read_bytes(out / c.extracted), read_bytes(fixtures / c.source)) << c.why;
    }
}

}  // namespace
