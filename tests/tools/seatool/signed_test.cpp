// Signed SEAs: SEAs of both formats made from the real stubs (the win32
// build's), signed by osslsigncode with a throw-away certificate and
// verified (tests/fixtures/make_signed_seas.sh), then read by seatool:
// info names the signature, and extract gives back the tree the archive
// was made from, byte for byte, even when the signature is longer than the
// window in which a ZIP reader looks for its end record.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/signed_seas.h"
#include "tests/tools/seatool/seatool_run.h"

namespace {

using namespace seatool_test;

const fs::path stubs = build / "../win32/stub";
const fs::path work = build / "tests/tools/seatool/signed";

class SignedSea : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists(stubs / "wendlock_zip.exe") || !fs::exists(stubs / "wendlock_qvx5.exe"))
            return;  // each case skips
        made_ = run_command("sh " + std::string(TOLVEX_SOURCE_DIR) + "/tests/fixtures/make_signed_seas.sh " +
                            work.string() + " " + (stubs / "wendlock_zip.exe").string() + " " +
                            (stubs / "wendlock_qvx5.exe").string() + " " +
                            (build / "tests/support/seamaker/seamaker").string() + " " +
                            (build / "tools/seatool/seatool").string() + " " + fixtures.string());
    }
    void SetUp() override {
        if (!made_)
            GTEST_SKIP() << "the win32 build's stubs are not built (tools/build.sh builds them)";
        ASSERT_EQ(made_->status, 0) << made_->output;
    }
    static inline std::optional<run_result> made_;
};

// The unsigned SEA's archive, as info reports it.
std::string archive_line(const run_result& info) {
    const std::size_t at = info.output.find("archive from offset");
    return at == std::string::npos ? "" : info.output.substr(at, info.output.find('\n', at) - at);
}

TEST_F(SignedSea, InfoNamesTheSignatureAndTheArchiveEndsBeforeIt) {
    for (const char* kind : {"zip", "qvx5"}) {
        const run_result unsigned_info = run("info " + (work / (std::string(kind) + "_unsigned.exe")).string());
        ASSERT_EQ(unsigned_info.status, 0) << unsigned_info.output;
        EXPECT_EQ(unsigned_info.output.find("signed:"), std::string::npos) << unsigned_info.output;
        const std::uintmax_t unsigned_size = fs::file_size(work / (std::string(kind) + "_unsigned.exe"));
        for (const std::string& signed_name : {std::string(kind) + ".exe", std::string(kind) + "_chain.exe"}) {
            const run_result info = run("info " + (work / signed_name).string());
            EXPECT_EQ(info.status, 0) << info.output;
            // The signature starts where the unsigned file ended, padded to 8 bytes.
            const std::uintmax_t start = (unsigned_size + 7) / 8 * 8;
            const std::uintmax_t length = fs::file_size(work / signed_name) - start;
            EXPECT_NE(info.output.find("signed: code signature at offset " + std::to_string(start) + ", " +
                                       std::to_string(length) + " bytes; the archive ends before it"),
                      std::string::npos)
                << signed_name << "\n" << info.output;
            EXPECT_EQ(archive_line(info).substr(0, archive_line(info).find(',')),
                      archive_line(unsigned_info).substr(0, archive_line(unsigned_info).find(',')))
                << signed_name;
        }
    }
    EXPECT_GT(fs::file_size(work / "zip_chain.exe") - fs::file_size(work / "zip_unsigned.exe"), 65557u)
        << "the chained signature must outgrow the end-record search window";
}

TEST_F(SignedSea, SeatoolExtractsBothFormatsByteForByte) {
    for (const test_support::signed_sea& c : test_support::signed_seas) {
        const fs::path out = work / "extracted" / c.name;
        fs::remove_all(out);
        const run_result r = run("extract " + (work / c.name).string() + " " + out.string());
        EXPECT_EQ(r.status, 0) << c.reason << "\n" << r.output;
        EXPECT_EQ(r.output, "") << c.reason << ": no warning about bytes after the archive";
        EXPECT_EQ(tree_difference(fixtures / "tree", out / c.below, false), "") << c.reason;
    }
}

}  // namespace
