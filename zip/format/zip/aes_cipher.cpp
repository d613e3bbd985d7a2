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

void aes_cipher::decrypt(std::uint8_t* buffer, std::size_t count) {
    // The code covers the bytes as stored.
    mac_.update(buffer, count);
    for (; count != 0 && used_ < block_size; --count)
        *buffer++ ^= key_stream_[used_++];
    // Whole blocks in place, the whole buffer in one call.
    const std::size_t whole = count / block_size;
    aes_->xor_key_stream(counter_, buffer, whole);
    buffer += whole * block_size;
    count -= whole * block_size;
    if (count != 0) {
        // The key stream's next block, kept for the bytes that follow.
        std::memset(key_stream_, 0, sizeof key_stream_);
        aes_->xor_key_stream(counter_, key_stream_, 1);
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
