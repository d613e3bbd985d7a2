// algorithm::sha1: the SHA-1 message digest of FIPS 180, and on it
// HMAC-SHA1 (RFC 2104) and PBKDF2-HMAC-SHA1 (RFC 8018). ZIP's AES
// encryption derives its keys from the password with PBKDF2 and
// authenticates every encrypted entry with HMAC-SHA1
// (zip/format/zip/aes_cipher.h); nothing else uses them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace algorithm {

class sha1 {
public:
    static constexpr std::size_t block_size = 64;
    static constexpr std::size_t digest_size = 20;
    using digest = std::array<std::uint8_t, digest_size>;

    sha1();
    void update(const void* data, std::size_t count);
    // The digest of everything given; the object is spent afterwards.
    digest finish();

    static digest of(const void* data, std::size_t count);

private:
    friend class hmac_sha1;
    // `blocks` whole blocks, with the SHA extensions where the processor
    // has them (algorithm::instructions).
    void compress(const std::uint8_t* data, std::size_t blocks);
    void compress_by_steps(const std::uint8_t* block);

    std::uint32_t state_[5];
    std::uint64_t length_ = 0;         // bytes given so far
    std::uint8_t pending_[block_size];  // the unfinished block, length_ % 64 bytes of it
};

// HMAC-SHA1. The key's inner and outer pads are hashed once, when the key
// is set; every message then starts from copies of those two states, which
// is what makes PBKDF2's thousands of short messages cheap.
class hmac_sha1 {
public:
    hmac_sha1() = default;
    hmac_sha1(const void* key, std::size_t length) { set_key(key, length); }

    // Also starts a message.
    void set_key(const void* key, std::size_t length);
    void update(const void* data, std::size_t count) { inner_.update(data, count); }
    // The code of the message given since the key was set or the last
    // finish; the next message starts.
    sha1::digest finish();

    static sha1::digest of(const void* key, std::size_t key_length, const void* data, std::size_t count);

private:
    sha1 inner_start_, outer_start_;  // after the padded key
    sha1 inner_;
};

// PBKDF2 with HMAC-SHA1: `length` bytes of key derived from the password
// and the salt in `rounds` iterations.
void pbkdf2_hmac_sha1(const void* password, std::size_t password_length, const void* salt, std::size_t salt_length,
                      std::uint32_t rounds, std::uint8_t* key, std::size_t length);

}  // namespace algorithm
