/*
 * Decrypts bytes in the order they are read from the source, through the cipher's decrypt.
 * Single-byte and block reads decrypt what arrived. Skips and copies read through the filter in 64
 * KiB blocks so the cipher still sees every byte, and a copy flushes its target at the end.
 */
#include "zip/stream/decrypt_input.h"

#include <algorithm>
#include <memory>

#include "foundation/stream/output.h"

namespace stream {

std::uint32_t decrypt_input::raw_read(void* buffer, std::uint32_t count) {
    const std::uint32_t got = source().read(buffer, count);
    cipher_->decrypt(static_cast<std::uint8_t*>(buffer), got);
    return got;
}

int decrypt_input::raw_get() {
    const int c = source().get();
    // End of data is returned without advancing the keys.
    if (c == end_of_data)
        return c;
    std::uint8_t byte = std::uint8_t(c);
    cipher_->decrypt(&byte, 1);
    return byte;
}

namespace {

constexpr std::uint32_t block_size = 65536;

// Reads and decrypts blocks until count bytes or the end; hands each to use.
template <class Use>
std::uint64_t pass_blocks(decrypt_input& self, std::uint64_t count, Use use) {
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(block_size);
    std::uint64_t done = 0;
    while (done < count) {
        const std::uint32_t want = std::uint32_t(std::min<std::uint64_t>(count - done, block_size));
        // Reads through the filter rather than the source, so each block is decrypted.
        const std::uint32_t got = self.read(buffer.get(), want);
        // A source that runs short ends the loop, and the result may then be less than count.
        if (got == 0)
            break;
        use(buffer.get(), got);
        done += got;
    }
    return done;
}

}  // namespace

std::uint64_t decrypt_input::raw_skip(std::uint64_t count) {
    return pass_blocks(*this, count, [](const std::uint8_t*, std::uint32_t) {});
}

std::uint64_t decrypt_input::raw_copy_to(output& target, std::uint64_t count) {
    const std::uint64_t moved =
        pass_blocks(*this, count, [&](const std::uint8_t* bytes, std::uint32_t n) { target.write(bytes, n); });
    target.flush();
    return moved;
}

}  // namespace stream
