#include "zip/format/zip/aes_cipher.h"

#include <algorithm>
#include <cstring>

#include "foundation/stream/input_filters.h"
#include "foundation/un/exception.h"

namespace format::zip {

namespace {
constexpr std::size_t block_size = algorithm::aes::block_size;
constexpr std::uint32_t key_rounds = 1000;
constexpr std::size_t largest_key = 32;
}  // namespace

void aes_cipher::start(stream::input& source, const std::string& password, unsigned key_size) {
    stream::safe_input in(source);
    std::uint8_t salt[largest_key / 2];
    std::uint8_t stored[verifier_size];
    in.read(salt, key_size / 2);
    in.read(stored, verifier_size);

    std::uint8_t keys[2 * largest_key + verifier_size];
    const std::size_t derived = 2 * key_size + verifier_size;
    algorithm::pbkdf2_hmac_sha1(password.data(), password.size(), salt, key_size / 2, key_rounds, keys, derived);
    // Same error as the traditional cipher's: to the recipient it is the
    // same mistake.
    if (std::memcmp(keys + 2 * key_size, stored, verifier_size) != 0)
        throw format::password_exception("bad password", "format::zip::encryption_header");
    aes_.emplace(keys, key_size);
    mac_.set_key(keys + key_size, key_size);
    std::memset(counter_, 0, sizeof counter_);
    used_ = block_size;
}

void aes_cipher::next_key_stream() {
    // A 64-bit counter: 2^64 blocks are more than any entry holds.
    if (++counter_[0] == 0)
        ++counter_[1];
    std::uint32_t block[4];
    aes_->encrypt(counter_, block);
    for (std::size_t b = 0; b < block_size; ++b)
        key_stream_[b] = std::uint8_t(block[b / 4] >> (8 * (b % 4)));
}

void aes_cipher::decrypt(std::uint8_t* buffer, std::size_t count) {
    // The code covers the bytes as stored.
    mac_.update(buffer, count);
    for (; count != 0 && used_ < block_size; --count)
        *buffer++ ^= key_stream_[used_++];
    // Whole blocks: a fixed 16-byte loop the compiler turns into a few
    // wide XORs.
    for (; count >= block_size; buffer += block_size, count -= block_size) {
        next_key_stream();
        for (std::size_t b = 0; b < block_size; ++b)
            buffer[b] ^= key_stream_[b];
    }
    if (count != 0) {
        next_key_stream();
        for (used_ = 0; used_ < count; ++used_)
            buffer[used_] ^= key_stream_[used_];
    }
}

bool aes_cipher::authentic(stream::input& source) {
    stream::safe_input in(source);
    std::uint8_t stored[code_size];
    in.read(stored, code_size);
    const algorithm::sha1::digest code = mac_.finish();
    return std::memcmp(code.data(), stored, code_size) == 0;
}

}  // namespace format::zip
