// stream::decrypt_input: an input filter that decrypts what it reads with a
// stream cipher (a stream::decryptor, not owned), in the order the bytes are
// read. The ZIP reader's traditional cipher is one decryptor; any other
// stream cipher (RC4) plugs in the same way.
//
// It exposes no direct view of its source (the source's bytes are still
// encrypted), so peek() comes through raw_read. Bytes given back go to the
// source as they are; readers bound every entry with a window and skip to
// its end afterwards, so such bytes are never decrypted twice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/stream/input_filters.h"

namespace stream {

// A stream cipher's decrypting side: turns the next `count` bytes of the
// cipher text into plain text in place. Its state follows every byte.
class decryptor {
public:
    virtual ~decryptor() = default;
    virtual void decrypt(std::uint8_t* buffer, std::size_t count) = 0;
};

class decrypt_input : public input_filter {
public:
    decrypt_input(input& source, decryptor& cipher) : input_filter(source), cipher_(&cipher) {}

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override;
    int raw_get() override;
    // Skipped and copied bytes still pass through the cipher: its state
    // depends on every byte.
    std::uint64_t raw_skip(std::uint64_t count) override;
    std::uint64_t raw_copy_to(output& target, std::uint64_t count) override;

private:
    decryptor* cipher_;
};

}  // namespace stream
