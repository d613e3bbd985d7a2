// format::zip::aes_cipher: ZIP's AES encryption, method 99 with the 0x9901
// extra field (AE-1 and AE-2; headers.h reads the field and puts the
// method the data was compressed with into the header).
//
// An entry's stored bytes are: a salt of half the key's size, a two-byte
// password verifier, the encrypted data, a ten-byte authentication code.
// PBKDF2-HMAC-SHA1 with 1000 rounds makes, from the password and the salt,
// the AES key, the HMAC key and the verifier, in that order. The data is
// AES in counter mode: the counter is a little-endian number in the block,
// starting at 1. The code is the first ten bytes of HMAC-SHA1 over the
// encrypted data. The verifier turns away all but one in 65536 wrong
// passwords before anything is written; the code catches the rest, and any
// damage, before a file is put in place. AE-1 entries also carry the CRC;
// AE-2 entries store 0 there, and the code is their only check.
//
// It is a stream::decryptor, so stream::decrypt_input reads entries through
// it; it authenticates every byte it decrypts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/stream/decrypt_input.h"
#include "foundation/stream/input.h"
#include "zip/algorithm/aes/aes.h"
#include "zip/algorithm/sha1/sha1.h"

namespace format::zip {

class aes_cipher : public stream::decryptor {
public:
    static constexpr std::uint32_t verifier_size = 2;
    static constexpr std::uint32_t code_size = 10;

    // What the encryption adds to an entry's stored size, for a key of
    // `key_size` bytes (16, 24 or 32).
    static std::uint32_t overhead(unsigned key_size) { return key_size / 2 + verifier_size + code_size; }

    // Reads the salt and the verifier and derives the keys; raises "bad
    // password" when the password's verifier differs from the stored one.
    void start(stream::input& source, const std::string& password, unsigned key_size);
    void decrypt(std::uint8_t* buffer, std::size_t count) override;
    // Reads the authentication code from `source` and compares it with the
    // code of every byte decrypted; false when they differ.
    bool authentic(stream::input& source);

private:
    std::optional<algorithm::aes> aes_;
    algorithm::hmac_sha1 mac_;
    std::uint32_t counter_[4] = {};  // the block before the next one, as AES columns
    std::uint8_t key_stream_[algorithm::aes::block_size] = {};
    std::size_t used_ = algorithm::aes::block_size;  // key stream bytes already applied
};

}  // namespace format::zip
