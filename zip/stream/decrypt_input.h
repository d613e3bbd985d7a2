// stream::decrypt_input: an input filter that decrypts what it reads with a
// traditional ZIP cipher (not owned), in the order the bytes are read.
//
// It exposes no direct view of its source (the source's bytes are still
// encrypted), so peek() comes through raw_read. Bytes given back go to the
// source as they are; the ZIP reader bounds every entry with a window and
// skips to its end afterwards, so such bytes are never decrypted twice.
#pragma once

#include "foundation/stream/input_filters.h"
#include "zip/format/zip/traditional_cipher.h"

namespace stream {

class decrypt_input : public input_filter {
public:
    decrypt_input(input& source, format::zip::traditional_cipher& cipher) : input_filter(source), cipher_(&cipher) {}

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override;
    int raw_get() override;
    // Skipped and copied bytes still pass through the cipher: its keys
    // depend on every plain byte.
    std::uint64_t raw_skip(std::uint64_t count) override;
    std::uint64_t raw_copy_to(output& target, std::uint64_t count) override;

private:
    format::zip::traditional_cipher* cipher_;
};

}  // namespace stream
