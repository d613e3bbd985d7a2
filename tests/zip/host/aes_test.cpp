// AES-encrypted entries as 7-Zip writes them (tests/fixtures/make_fixtures.py):
// every key size over Deflate and over Store extracts byte for byte, AE-1
// (a patched copy: 7-Zip writes only AE-2) has its CRC checked too,
// traditional and AES entries share one archive and one password, a wrong
// password is refused before anything is written, and a damaged
// authentication code or data byte leaves no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "foundation/un/exception.h"
#include "foundation/yo/item.h"
#include "tests/support/file_bytes.h"
#include "zip/format/zip/archive.h"

namespace fs = std::filesystem;

namespace {

const fs::path fixtures = TOLVEX_FIXTURES;
const fs::path scratch = fs::path(TOLVEX_BINARY_DIR) / "tests/zip/scratch/aes";

std::vector<std::uint8_t> read_file(const fs::path& p) {
    return test_support::file_bytes(p);
}

void write_file(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

yo::path to_path(const fs::path& p) { return yo::path(any::string::from_system(p.string())); }

class answering : public format::handler {
public:
    explicit answering(std::string answer) : answer_(std::move(answer)) {}
    void password(std::string& text) override {
        ++calls;
        text = answer_;
    }
    void damaged(const yo::path&, const std::string& message) override { damage.push_back(message); }
    int calls = 0;
    std::vector<std::string> damage;

private:
    std::string answer_;
};

struct outcome {
    std::string error;  // as the stub would show it; empty on success
    int password_calls = 0;
    std::vector<std::string> damaged;  // testing: the messages of damaged entries
};

outcome extract(const fs::path& archive, const fs::path& destination, const std::string& password,
                bool testing = false) {
    fs::remove_all(destination);
    fs::create_directories(destination);
    yo::file source(to_path(archive));
    source.data().open();
    format::zip::archive reader(source);
    answering handler(password);
    reader.set_handler(handler);
    yo::directory target(to_path(destination));
    outcome result;
    try {
        if (testing)
            reader.test_all();
        else
            reader.extract_all(target);
    } catch (const un::exception& e) {
        result.error = e.message();
    }
    source.data().close(false);
    result.password_calls = handler.calls;
    result.damaged = handler.damage;
    return result;
}

// Every file under `actual` is the file of the same name in the source tree,
// byte for byte; returns how many there were.
int expect_files_from_tree(const fs::path& actual, const std::string& label) {
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(actual)) {
        if (!e.is_regular_file())
            continue;
        ++files;
        const fs::path name = fs::relative(e.path(), actual);
        EXPECT_TRUE(read_file(e.path()) == read_file(fixtures / "tree" / name)) << label << ": " << name;
    }
    return files;
}

constexpr int tree_files = 7;

TEST(AesArchives, SevenZipArchivesExtractByteForByte) {
    struct aes_case {
        const char* archive;
        int files;
        const char* why;
    } cases[] = {
        {"7zz_aes128_deflated.zip", tree_files, "AES-128 over Deflate"},
        {"7zz_aes192_deflated.zip", tree_files, "AES-192 over Deflate"},
        {"7zz_aes256_deflated.zip", tree_files, "AES-256 over Deflate (7-Zip stores the tiny files)"},
        {"7zz_aes128_stored.zip", tree_files, "AES-128 over Store"},
        {"7zz_aes192_stored.zip", tree_files, "AES-192 over Store"},
        {"7zz_aes256_stored.zip", tree_files, "AES-256 over Store"},
        {"7zz_aes256_ae1.zip", tree_files, "AE-1: the CRC is checked beside the authentication code"},
        {"7zz_small_aes_stored.zip", 2, "an empty file: salt, verifier and code around no data"},
        {"7zz_aes_mixed.zip", tree_files, "traditional and AES-256 entries, one password"},
        {"7zz_small_aes_mixed.zip", 2, "a traditional entry, then an AES-192 one"},
    };
    for (const auto& c : cases) {
        const fs::path out = scratch / c.archive;
        const outcome r = extract(fixtures / c.archive, out, "secret");
        EXPECT_EQ(r.error, "") << c.why;
        EXPECT_EQ(r.password_calls, 1) << c.why << ": asked once for all entries";
        EXPECT_EQ(expect_files_from_tree(out, c.archive), c.files) << c.why;
    }
}

// Refused, with nothing left behind: the verifier turns a wrong password
// away before the file is made.
TEST(AesArchives, WrongPasswordIsRefusedBeforeAnythingIsWritten) {
    for (const char* archive : {"7zz_aes128_stored.zip", "7zz_aes256_deflated.zip"}) {
        const fs::path out = scratch / "wrong";
        const outcome r = extract(fixtures / archive, out, "not secret");
        EXPECT_EQ(r.error, "format::zip::encryption_header exception: bad password.") << archive;
        EXPECT_EQ(r.password_calls, 1) << archive;
        std::size_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(out))
            files += e.is_regular_file();
        EXPECT_EQ(files, 0u) << archive;
    }
}

// The byte at `offset` from the end of the first entry's stored bytes
// (its local header, name and extra field skipped), flipped.
fs::path damaged_copy(const char* archive, std::int64_t from_end, const char* name) {
    auto bytes = read_file(fixtures / archive);
    const std::uint32_t packed = bytes[18] | bytes[19] << 8 | bytes[20] << 16 | std::uint32_t(bytes[21]) << 24;
    const std::size_t data = 30 + (bytes[26] | bytes[27] << 8) + (bytes[28] | bytes[29] << 8);
    bytes.at(std::size_t(std::int64_t(data + packed) - from_end)) ^= 0x01;
    const fs::path copy = scratch / name;
    write_file(copy, bytes);
    return copy;
}

// The authentication code is checked before the file is put in place: a
// damaged entry leaves no file, not even one that decrypted "fine".
TEST(AesArchives, DamageFailsTheAuthenticationCodeAndLeavesNoFile) {
    struct damage_case {
        std::int64_t from_end;
        const char* why;
    } cases[] = {
        {1, "the code's last byte"},
        {10, "the code's first byte"},
        {11, "the last data byte (7-Zip stores so small a file: no decoder can notice)"},
    };
    for (const auto& c : cases) {
        const fs::path archive = damaged_copy("7zz_small_aes.zip", c.from_end, "damaged.zip");
        const fs::path out = scratch / "damaged";
        const outcome r = extract(archive, out, "secret");
        EXPECT_EQ(r.error,
                  "format::zip::item_reader exception: hello.txt: authentication code mismatch, data is invalid.")
            << c.why;
        EXPECT_FALSE(fs::exists(out / "hello.txt")) << c.why;
        // Testing names it as damaged and goes on.
        const outcome tested = extract(archive, out, "secret", true);
        EXPECT_EQ(tested.error, "") << c.why;
        EXPECT_EQ(tested.damaged.size(), 1u) << c.why << ": hello.txt, and not with space.txt";
    }
}

// AE-1 keeps the CRC as a check: a CRC that disagrees with the data fails
// even though the code holds (the code covers only the encrypted bytes).
TEST(AesArchives, Ae1CrcIsChecked) {
    auto bytes = read_file(fixtures / "7zz_aes256_ae1.zip");
    bytes[14] ^= 0x01;  // the first local header's CRC (café.txt)
    const fs::path archive = scratch / "ae1_crc.zip";
    write_file(archive, bytes);
    EXPECT_EQ(extract(archive, scratch / "ae1_crc", "secret").error,
              "format::zip::item_reader exception: caf\xC3\xA9.txt: CRC mismatch, data is invalid.");
}

}  // namespace
