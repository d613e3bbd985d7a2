// The key schedule of the traditional ZIP cipher, as the application note
// defines it.
#include "zip/format/zip/traditional_cipher.h"

#include "foundation/stream/crc32.h"

namespace format::zip {

namespace {
constexpr std::uint32_t initial_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
constexpr std::uint32_t key1_multiplier = 134775813u;
}  // namespace

// The password's bytes pass through the same update as plain bytes; the cast to uint8_t keeps
// bytes above 0x7F from being sign-extended.
void traditional_cipher::init_keys() {
    for (int i = 0; i < 3; ++i)
        keys_[i] = initial_keys[i];
    for (char c : password_)
        update_keys(std::uint8_t(c));
}

void traditional_cipher::update_keys(std::uint8_t plain) {
    keys_[0] = stream::crc32::step(keys_[0], plain);
    // Unsigned 32-bit arithmetic, so the add and the multiply wrap modulo 2^32.
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * key1_multiplier + 1;
    keys_[2] = stream::crc32::step(keys_[2], std::uint8_t(keys_[1] >> 24));
}

std::uint8_t traditional_cipher::key_stream_byte() const {
    // Only the low 16 bits of the third key matter, and or-ing in 2 keeps t nonzero.
    const std::uint32_t t = (keys_[2] & 0xFFFF) | 2;
    return std::uint8_t((t * (t ^ 1)) >> 8);
}

void traditional_cipher::encrypt(std::uint8_t* buffer, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t k = key_stream_byte();
        // The key byte is taken before the update, which must see the plain byte before it is
        // overwritten.
        update_keys(buffer[i]);
        buffer[i] ^= k;
    }
}

void traditional_cipher::decrypt(std::uint8_t* buffer, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        buffer[i] ^= key_stream_byte();
        // Updates with the recovered plain byte, so decryption's keys stay in step with
        // encryption's.
        update_keys(buffer[i]);
    }
}

}  // namespace format::zip
