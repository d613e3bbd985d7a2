/*
 * Decrypts bytes in the order they are read; skip and copy go through read() in blocks, so the
 * cipher advances over every byte.
 */
#include "foundation/stream/decrypt_input.h"

#include "foundation/stream/blocks.h"
#include "foundation/stream/output.h"

namespace stream {

std::uint32_t decrypt_input::raw_read(void* buffer, std::uint32_t count) {
    const std::uint32_t got = source().read(buffer, count);
    // Only the bytes actually delivered are decrypted, which keeps the cipher's state in step
    // after a short read.
    cipher_->decrypt(static_cast<std::uint8_t*>(buffer), got);
    return got;
}

int decrypt_input::raw_get() {
    const int c = source().get();
    // End of data leaves the cipher untouched.
    if (c == end_of_data)
        return c;
    std::uint8_t byte = std::uint8_t(c);
    cipher_->decrypt(&byte, 1);
    return byte;
}

std::uint64_t decrypt_input::raw_skip(std::uint64_t count) {
    return blocks::pump(
        count, [this](std::uint8_t* buffer, std::uint32_t n) { return read(buffer, n); },
        [](const std::uint8_t*, std::uint32_t) {});
}

std::uint64_t decrypt_input::raw_copy_to(output& target, std::uint64_t count) {
    const std::uint64_t moved = blocks::pump(
        count, [this](std::uint8_t* buffer, std::uint32_t n) { return read(buffer, n); },
        [&target](const std::uint8_t* bytes, std::uint32_t n) { target.write(bytes, n); });
    // Flushed once, after the last block.
    target.flush();
    return moved;
}

}  // namespace stream
