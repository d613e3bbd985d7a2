// QVX5 encryption: MD5 and RC4 against published vectors, the password
// check, the decrypting input's key stream, and encrypted archives of every
// method through the reader, with the right, a wrong and an asked-for
// password.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "foundation/un/exception.h"
#include "qvx5/algorithm/md5/md5.h"
#include "qvx5/algorithm/rc4/rc4.h"
#include "qvx5/format/qvx5/decryption.h"
#include "tests/qvx5/extraction.h"

namespace {

using namespace qvx5_test;
namespace qvx5 = format::qvx5;

std::string hex(const std::uint8_t* data, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::string md5_hex(const std::string& text) {
    const auto digest = algorithm::md5::of(text.data(), text.size());
    return hex(digest.data(), digest.size());
}

TEST(Md5, TheVectorsOfRfc1321) {
    const struct {
        const char* text;
        const char* digest;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors)
        EXPECT_EQ(md5_hex(v.text), v.digest) << v.text;
}

TEST(Md5, PiecesOfAnyLengthGiveTheSameDigest) {
    // Lengths around the 56-byte padding limit and the 64-byte block.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += char('a' + i % 26);
    for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u}) {
        const std::string whole = md5_hex(text.substr(0, length));
        for (std::size_t piece : {1u, 7u, 63u, 64u}) {
            algorithm::md5 m;
            for (std::size_t at = 0; at < length; at += piece)
                m.update(text.data() + at, std::min(piece, length - at));
            const auto digest = m.finish();
            EXPECT_EQ(hex(digest.data(), digest.size()), whole) << length << " in pieces of " << piece;
        }
    }
}

std::string rc4_hex(const std::vector<std::uint8_t>& key, std::string data) {
    algorithm::rc4 cipher(key.data(), key.size());
    auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
    cipher.apply(bytes, data.size());
    return hex(bytes, data.size());
}

std::vector<std::uint8_t> key_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Rc4, PublishedVectors) {
    EXPECT_EQ(rc4_hex(key_of("Key"), "Plaintext"), "bbf316e8d940af0ad3");
    EXPECT_EQ(rc4_hex(key_of("Wiki"), "pedia"), "1021bf0420");
    EXPECT_EQ(rc4_hex(key_of("Secret"), "Attack at dawn"), "45a01f645fc35b383552544b9bf5");
    // The key stream of a 16-byte key, as `openssl enc -rc4` gives it.
    std::vector<std::uint8_t> key(16, 0);
    for (std::uint8_t i = 0; i < 5; ++i)
        key[i] = std::uint8_t(i + 1);
    EXPECT_EQ(rc4_hex(key, std::string(16, '\0')), "ee5441e6b38c2d5a75a6db590a1cbd2a");
}

std::string failure_of_check(const std::string& password, const std::vector<std::uint8_t>& data) {
    try {
        qvx5::check_password(password, data);
        return "";
    } catch (const format::password_exception& e) {
        return e.message();
    }
}

TEST(Qvx5Decryption, PasswordCheckDataAreFiveBytes) {
    // The empty password's archive key comes from MD5 of nothing.
    const qvx5::archive_key empty = qvx5::make_archive_key("");
    EXPECT_EQ(hex(empty.data(), empty.size()), "d41d8cd98f");
    const qvx5::archive_key check = qvx5::password_check_data("secret");
    const std::vector<std::uint8_t> exact(check.begin(), check.end());
    EXPECT_EQ(failure_of_check("secret", exact), "");
    EXPECT_EQ(failure_of_check("Secret", exact), "format::qvx5::archive exception: password mismatch.");

    // Longer data are compared by their first 5 bytes; shorter ones as if
    // padded with zeros.
    std::vector<std::uint8_t> longer = exact;
    longer.insert(longer.end(), {1, 2, 3});
    EXPECT_EQ(failure_of_check("secret", longer), "");
    const std::vector<std::uint8_t> three(check.begin(), check.begin() + 3);
    EXPECT_NE(failure_of_check("secret", three), "");
    // A password whose check value ends in two zero bytes passes with
    // three bytes: find one by trying.
    for (int n = 0; n < 1000000; ++n) {
        const std::string p = "p" + std::to_string(n);
        const qvx5::archive_key c = qvx5::password_check_data(p);
        if (c[3] == 0 && c[4] == 0) {
            EXPECT_EQ(failure_of_check(p, {c[0], c[1], c[2]}), "") << p;
            break;
        }
    }
}

// The archive key and the check data of a few passwords, the expected
// values computed with Python's hashlib (md5(p)[:5], then md5 of that
// key[:5]): apart from our MD5, so a slip in how the two are chained (the
// key's 5 bytes, not the whole digest or the hex text) shows.
TEST(Qvx5Decryption, CheckDataAgreeWithAnotherMd5) {
    const struct {
        std::string password;
        const char* key;
        const char* check;
    } cases[] = {
        {"", "d41d8cd98f", "32f400d1fd"},
        {"secret", "5ebe2294ec", "ff81687cc0"},
        {"open sesame", "54ef36ec71", "9fbe7447ca"},
        {"\xE9t\xE9 2026", "2c8458ca75", "c361fc80e3"},  // narrow text above ASCII, as typed
        {std::string(100, 'x'), "aed563ecaf", "0150de8630"},
    };
    for (const auto& c : cases) {
        const qvx5::archive_key key = qvx5::make_archive_key(c.password);
        const qvx5::archive_key check = qvx5::password_check_data(c.password);
        EXPECT_EQ(hex(key.data(), key.size()), c.key) << c.password;
        EXPECT_EQ(hex(check.data(), check.size()), c.check) << c.password;
    }
}

// Reads `count` bytes of an encrypted fork through the decrypting input,
// each step either read or skipped.
std::string through_input(const std::string& cipher_text, const qvx5::fork_info& fork, const std::string& password,
                          const std::vector<std::pair<bool, std::uint32_t>>& steps) {
    stream::memory_input in(stream::block(reinterpret_cast<const std::uint8_t*>(cipher_text.data()), cipher_text.size()));
    qvx5::decrypting_input data(in, fork, password);
    std::string out;
    for (const auto& [read, n] : steps) {
        if (read) {
            std::string piece(n, '\0');
            piece.resize(data.read(piece.data(), n));
            out += piece;
        } else {
            data.skip(n);
            out += std::string(n, '.');
        }
    }
    return out;
}

TEST(Qvx5Decryption, TheKeyStreamFollowsEveryByte) {
    const std::string plain = "The quick brown fox jumps over the lazy dog";
    qvx5::fork_info fork;
    fork.encryption = qvx5::encryption_password;
    std::string cipher_text = plain;
    {
        algorithm::rc4 c = qvx5::fork_cipher("pw", fork.key_data);
        c.apply(reinterpret_cast<std::uint8_t*>(cipher_text.data()), cipher_text.size());
    }
    // Key data of length 0: the RC4 key is the archive key alone.
    {
        const qvx5::archive_key key = qvx5::make_archive_key("pw");
        std::string again = plain;
        algorithm::rc4(key.data(), key.size()).apply(reinterpret_cast<std::uint8_t*>(again.data()), again.size());
        EXPECT_EQ(again, cipher_text);
    }
    const std::uint32_t n = std::uint32_t(plain.size());
    EXPECT_EQ(through_input(cipher_text, fork, "pw", {{true, n}}), plain);
    // Skipping takes key stream as reading does.
    EXPECT_EQ(through_input(cipher_text, fork, "pw", {{false, 4}, {true, 5}, {false, 1}, {true, n - 10}}),
              "....quick." + plain.substr(10));
    // A fork that is not encrypted passes as it is.
    qvx5::fork_info open;
    EXPECT_EQ(through_input(plain, open, "pw", {{true, n}}), plain);

    // Two forks with the same key data each start their own key stream.
    fork.key_data = {1, 2, 3};
    std::string first = plain, second = plain;
    qvx5::fork_cipher("pw", fork.key_data).apply(reinterpret_cast<std::uint8_t*>(first.data()), first.size());
    qvx5::fork_cipher("pw", fork.key_data).apply(reinterpret_cast<std::uint8_t*>(second.data()), second.size());
    EXPECT_EQ(first, second);
    EXPECT_NE(first, cipher_text) << "key data change the key";
    EXPECT_EQ(through_input(first, fork, "pw", {{true, n}}), plain);
    EXPECT_EQ(through_input(second, fork, "pw", {{true, n}}), plain);
}

struct password_handler : format::handler {
    std::string answer;
    int asked = 0;
    void password(std::string& p) override {
        ++asked;
        p = answer;
    }
};

// Every method, encrypted: the archive asks once, checks the password
// before anything is made, and decrypts every fork.
TEST(Qvx5Decryption, EncryptedArchivesOfEveryMethod) {
    const std::string text(5000, 'x');
    std::string mixed;
    for (int i = 0; i < 70000; ++i)
        mixed += char(i * 7 % 251 < 30 ? 'a' + i % 3 : i * 31 % 256);
    for (std::uint8_t method : {qvx5::method_stored, qvx5::method_isp, qvx5::method_quorvel}) {
        const std::string m = std::to_string(method);
        writer::options how{method, std::string("open sesame")};
        const bytes archive = qvx5_maker({}, 0, how)
                                  .file(windows_item("a.txt"), text)
                                  .folder(windows_item("f"))
                                  .file(windows_item("b.bin"), mixed)
                                  .file(windows_item("empty"), "")
                                  .end()
                                  .finish();
        password_handler right;
        right.answer = "open sesame";
        ASSERT_EQ(extract(archive, "encrypted " + m, &right), "") << m;
        EXPECT_EQ(right.asked, 1);
        EXPECT_EQ(read_back(test_folder("encrypted " + m), "a.txt"), text);
        EXPECT_EQ(read_back(test_folder("encrypted " + m), "f/b.bin"), mixed);
        EXPECT_EQ(read_back(test_folder("encrypted " + m), "f/empty"), "");

        password_handler wrong;
        wrong.answer = "open sesame!";
        EXPECT_EQ(extract(archive, "wrong " + m, &wrong), "format::qvx5::archive exception: password mismatch.");
        EXPECT_FALSE(exists(test_folder("wrong " + m), "a.txt"));
        EXPECT_FALSE(exists(test_folder("wrong " + m), "f"));
    }
}

}  // namespace
