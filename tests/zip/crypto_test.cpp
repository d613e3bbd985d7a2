// The AES encryption's building blocks against their published known
// answers: AES (FIPS-197, appendices B and C, every key size), SHA-1 (the
// FIPS 180 examples), HMAC-SHA1 (RFC 2202) and PBKDF2-HMAC-SHA1 (RFC 6070).
// Both builds run them: the 32-bit one is what the stub carries. Each runs
// twice, with the processor's AES and SHA instructions where it has them and
// with the portable code alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zip/algorithm/aes/aes.h"
#include "zip/algorithm/instructions.h"
#include "zip/algorithm/sha1/sha1.h"

namespace {

// Reads two hex digits per byte, high digit first, so "3925" gives {0x39, 0x25}; a trailing odd
// digit is dropped because the loop needs a full pair.
std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Writes each byte as two lower-case digits, high nibble first, so the result compares directly
// with the literal vectors; for example, 0x3a becomes "3a".
template <typename Bytes>
std::string to_hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// text copies the string's bytes without a terminator, so the empty message really is zero bytes
// long.
std::vector<std::uint8_t> repeated(std::uint8_t byte, std::size_t count) { return std::vector<std::uint8_t>(count, byte); }
std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

// Runs `check` with the instructions the processor has, then with the
// portable code alone.
template <typename Check>
void on_both_paths(Check check) {
    // Runs the portable-off pass first and the portable-only pass second; SCOPED_TRACE prefixes
    // each failure with the pass it came from.
    for (const bool off : {false, true}) {
        algorithm::instructions::turn_off(off);
        SCOPED_TRACE(off ? "portable code" : "with the processor's instructions, if any");
        check();
    }
    // Turning the instructions back on after both passes leaves every later test on the default
    // path, whatever the last pass set.
    algorithm::instructions::turn_off(false);
}

// Only one-block encryption is checked; the key size comes from key.size(), so the four cases
// cover 16-, 24- and 32-byte schedules.
TEST(Aes, Fips197Vectors) {
    struct vector_case {
        const char* key;
        const char* plain;
        const char* cipher;
        const char* why;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32",
         "appendix B, the worked example"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a",
         "appendix C.1, 128-bit key"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191", "appendix C.2, 192-bit key (the schedule's plain case)"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
         "8ea2b7ca516745bfeafc49904b496089", "appendix C.3, 256-bit key (SubWord in mid-schedule)"},
    };
    for (const auto& c : cases) {
        const auto key = from_hex(c.key);
        const auto plain = from_hex(c.plain);
        std::vector<std::uint8_t> out(16);
        algorithm::aes(key.data(), key.size()).encrypt(plain.data(), out.data());
        EXPECT_EQ(to_hex(out), c.cipher) << c.why;
    }
}

// Counter mode over whole buffers (eight counters at a time with AES-NI)
// against the block cipher one counter at a time, which the vectors above
// pin.
TEST(Aes, CounterModeMatchesTheBlockCipher) {
    // A 32-byte key, so the counter checks run on the 256-bit schedule, the one with the most
    // rounds.
    const auto key = from_hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const algorithm::aes cipher(key.data(), key.size());
    struct counter_case {
        std::uint32_t counter[4];
        std::size_t blocks;
        const char* why;
    } cases[] = {
        {{0, 0, 0, 0}, 1, "one block, the first of an entry"},
        {{0, 0, 0, 0}, 8, "one full run of eight counters"},
        {{7, 0, 0, 0}, 21, "runs of eight and a short run"},
        {{0xFFFFFFFD, 0, 0, 0}, 9, "the low word carries into the high one"},
        {{0xFFFFFFFE, 0xFFFFFFFF, 0x01020304, 0x05060708}, 4, "the 64-bit counter wraps; the upper half stays"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> data(16 * c.blocks);
        // A byte pattern that differs from block to block, so a key stream byte applied at the
        // wrong offset changes the result.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = std::uint8_t(i * 37 + 11);
        std::vector<std::uint8_t> expected = data;
        // The reference steps one block at a time: the counter is incremented before each block,
        // so a case starting at {0,0,0,0} encrypts counter 1 first.
        std::uint32_t counter[4] = {c.counter[0], c.counter[1], c.counter[2], c.counter[3]};
        for (std::size_t b = 0; b < c.blocks; ++b) {
            // Only word 0 carries into word 1; words 2 and 3 never change. From {0xFFFFFFFE,
            // 0xFFFFFFFF, ...} the first block uses {0xFFFFFFFF, 0xFFFFFFFF} and the second {0,
            // 0}, while 0x01020304 and 0x05060708 stay.
            if (++counter[0] == 0)
                ++counter[1];
            std::uint8_t block[16], stream[16];
            for (int i = 0; i < 16; ++i)
                block[i] = std::uint8_t(counter[i / 4] >> (8 * (i % 4)));
            cipher.encrypt(block, stream);
            for (int i = 0; i < 16; ++i)
                expected[16 * b + i] ^= stream[i];
        }
        on_both_paths([&] {
            std::vector<std::uint8_t> got = data;
            std::uint32_t running[4] = {c.counter[0], c.counter[1], c.counter[2], c.counter[3]};
            // The counter is passed by pointer and advanced in place; it must end equal to the
            // reference's last counter, so a caller can continue with the next buffer.
            cipher.xor_key_stream(running, got.data(), c.blocks);
            EXPECT_EQ(to_hex(got), to_hex(expected)) << c.why;
            EXPECT_EQ(std::vector<std::uint32_t>(running, running + 4),
                      std::vector<std::uint32_t>(counter, counter + 4))
                << c.why << ": the counter is left at the last block";
        });
        // The table code by name, whatever the processor has.
        std::vector<std::uint8_t> got = data;
        std::uint32_t running[4] = {c.counter[0], c.counter[1], c.counter[2], c.counter[3]};
        // Runs outside on_both_paths because it names the table code directly, so it is checked
        // even on a processor where the default path never reaches it.
        cipher.xor_key_stream_by_tables(running, got.data(), c.blocks);
        EXPECT_EQ(to_hex(got), to_hex(expected)) << c.why;
    }
}

// Each case runs once with the processor's instructions and once on the portable code alone.
TEST(Sha1, Fips180Examples) {
    on_both_paths([&] {
        struct digest_case {
            std::vector<std::uint8_t> message;
            const char* digest;
            const char* why;
        } cases[] = {
            {text(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709", "nothing: the padding block alone"},
            {text("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d", "one block"},
            {text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
             "56 bytes: the length spills into a second block"},
            {repeated('a', 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f", "a million bytes"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(to_hex(algorithm::sha1::of(c.message.data(), c.message.size())), c.digest) << c.why;

        // The same million bytes given in uneven pieces.
        const auto million = repeated('a', 1000000);
        algorithm::sha1 pieces;
        // Step sizes cycle 1, 2, …, 97, 1, …, so piece boundaries fall at changing offsets within
        // the 64-byte blocks; min trims the last piece to what remains.
        for (std::size_t at = 0, step = 1; at < million.size(); at += step, step = step % 97 + 1)
            pieces.update(million.data() + at, std::min(step, million.size() - at));
        EXPECT_EQ(to_hex(pieces.finish()), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    });
}

TEST(HmacSha1, Rfc2202Vectors) {
    on_both_paths([&] {
        // The key 0x01, 0x02, …, 0x19 that the 25-byte-key case needs.
        std::vector<std::uint8_t> counting_key;
        for (int i = 1; i <= 25; ++i)
            counting_key.push_back(std::uint8_t(i));
        struct mac_case {
            std::vector<std::uint8_t> key;
            std::vector<std::uint8_t> data;
            const char* code;
            const char* why;
        } cases[] = {
            {repeated(0x0b, 20), text("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00", "test 1"},
            {text("Jefe"), text("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79",
             "test 2: a key shorter than the digest"},
            {repeated(0xaa, 20), repeated(0xdd, 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3", "test 3"},
            {counting_key, repeated(0xcd, 50), "4c9007f4026250c6bc8414f9bf50c86c2d7235da", "test 4: a 25-byte key"},
            {repeated(0x0c, 20), text("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04", "test 5"},
            {repeated(0xaa, 80), text("Test Using Larger Than Block-Size Key - Hash Key First"),
             "aa4ae5e15272d00e95705637ce8a3b55ed402112", "test 6: a key longer than a block is hashed first"},
            {repeated(0xaa, 80), text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
             "e8e99d0f45237d786d6bbaa7965c7808bbff1a91", "test 7: data longer than a block too"},
        };
        for (const auto& c : cases) {
            // The one-shot form builds the keyed state, feeds the data and finishes in one call.
            EXPECT_EQ(to_hex(algorithm::hmac_sha1::of(c.key.data(), c.key.size(), c.data.data(), c.data.size())), c.code)
                << c.why;
        }
        // One key, two messages: finish starts the next message afresh.
        algorithm::hmac_sha1 mac(cases[1].key.data(), cases[1].key.size());
        for (int i = 0; i < 2; ++i) {
            mac.update(cases[1].data.data(), cases[1].data.size());
            EXPECT_EQ(to_hex(mac.finish()), cases[1].code) << "message " << i;
        }
    });
}

// The output length follows the expected hex: 20 bytes is one SHA-1 block, 25 bytes takes a second
// block cut to 5 bytes, and the zero-byte case asks for 16.
TEST(Pbkdf2HmacSha1, Rfc6070Vectors) {
    on_both_paths([&] {
        struct key_case {
            // std::string keeps a length of its own, so the nine-byte "pass\0word" reaches the
            // derivation with its zero byte intact.
            std::string password;
            std::string salt;
            std::uint32_t rounds;
            const char* key;
            const char* why;
        } cases[] = {
            {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6", "one round"},
            {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066", "two rounds"},
            {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633", "4096 rounds"},
            {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
             "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038", "25 bytes: a second block, cut"},
            {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3",
             "zero bytes inside password and salt"},
        };
        for (const auto& c : cases) {
            // Half the hex length, since each output byte is two digits; for example, 50 digits
            // give a 25-byte key.
            std::vector<std::uint8_t> key(std::string(c.key).size() / 2);
            algorithm::pbkdf2_hmac_sha1(c.password.data(), c.password.size(), c.salt.data(), c.salt.size(), c.rounds,
                                        key.data(), key.size());
            EXPECT_EQ(to_hex(key), c.key) << c.why;
        }
    });
}

}  // namespace
