/*
 * Implements the RC4 stream cipher: the constructor shuffles s_ with the key, and apply() XORs
 * keystream bytes into a buffer, saving i_ and j_ so that successive calls continue one stream.
 */
#include "qvx5/algorithm/rc4/rc4.h"

#include <utility>

namespace algorithm {

rc4::rc4(const std::uint8_t* key, std::size_t length) {
    // Only the first 256 key bytes could ever be read, since n stays below 256.
    if (length > 256)
        length = 256;
    for (int n = 0; n < 256; ++n)
        s_[n] = std::uint8_t(n);
    std::uint8_t j = 0;
    for (std::size_t n = 0; n < 256; ++n) {
        j = std::uint8_t(j + s_[n] + (length ? key[n % length] : 0));
        std::swap(s_[n], s_[j]);
    }
}

void rc4::apply(std::uint8_t* buffer, std::size_t count) {
    std::uint8_t i = i_, j = j_;
    for (std::size_t n = 0; n < count; ++n) {
        i = std::uint8_t(i + 1);
        j = std::uint8_t(j + s_[i]);
        std::swap(s_[i], s_[j]);
        // Applying the same keystream again restores the input, so one call both encrypts and
        // decrypts.
        buffer[n] ^= s_[std::uint8_t(s_[i] + s_[j])];
    }
    i_ = i;
    j_ = j;
}

}  // namespace algorithm
