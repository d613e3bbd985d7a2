// algorithm::rc4: the RC4 (ARCFOUR) stream cipher, with which QVX5 encrypts
// a fork's compressed bytes (docs/qvx5.md, "Encryption"). Encrypting and
// decrypting are the same XOR with the key stream, so the writer uses it
// too. As a stream::decryptor it plugs into stream::decrypt_input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/stream/decrypt_input.h"

namespace algorithm {

class rc4 : public stream::decryptor {
public:
    // A key of 1 to 256 bytes (longer keys use their first 256).
    rc4(const std::uint8_t* key, std::size_t length);

    // XORs the next `count` key stream bytes into the buffer.
    void apply(std::uint8_t* buffer, std::size_t count);
    void decrypt(std::uint8_t* buffer, std::size_t count) override { apply(buffer, count); }

private:
    std::uint8_t s_[256];
    std::uint8_t i_ = 0;
    std::uint8_t j_ = 0;
};

}  // namespace algorithm
