// The two transforms the readers use: a plain block copy (stored entries)
// and decompression through an algorithm::decompressor.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/stream/decompressor.h"
#include "foundation/stream/transform.h"

namespace stream {

// Copies in blocks of up to 65536 bytes. A short read ends the copy without
// an error; the output is flushed at the end.
class copy_transform : public transform {
public:
    static constexpr std::uint32_t max_buffer = 65536;

    // count unknown ("-1") hands over to process_full.
    std::uint64_t process_partial(input& source, output& target, std::uint64_t count) override;
    // Copies until a read returns nothing.
    std::uint64_t process_full(input& source, output& target) override;
};

// Runs a decompressor (not owned) between a buffered input and a buffered
// output (a size of 0 leaves that side unbuffered). Only process_full. The
// buffers are made at the first call and kept, so a transform that decodes
// entry after entry allocates them once.
class decompress_transform : public transform {
public:
    static constexpr std::uint64_t produce_limit = 1048576;

    decompress_transform(algorithm::decompressor& decoder, std::uint32_t input_buffer,
                         std::uint32_t output_buffer)
        : decoder_(&decoder), input_buffer_(input_buffer), output_buffer_(output_buffer) {}

    std::uint64_t process_full(input& source, output& target) override;

private:
    algorithm::decompressor* decoder_;
    std::uint32_t input_buffer_;
    std::uint32_t output_buffer_;
    std::unique_ptr<std::uint8_t[]> buffers_;  // input_buffer_ + output_buffer_ bytes
};

}  // namespace stream
