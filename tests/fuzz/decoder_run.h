// What the raw-stream decoder targets share: one decoder run over the
// input as the item reader runs it (the decompress transform with its
// buffers), its output capped so that a stream which expands hugely stays
// quick. Only algorithm::exception may end a malformed stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/stream/decompressor.h"
#include "foundation/stream/memory_input.h"
#include "foundation/stream/output.h"
#include "foundation/stream/transforms.h"
#include "foundation/un/exception.h"

namespace fuzz {

// Counts what it is given and stops the run past a cap.
class capped_output : public stream::output {
public:
    static constexpr std::uint64_t cap = 64u << 20;
    struct full {};

    using output::write;
    void write(const void*, std::uint32_t count) override { add(count); }
    void put(std::uint8_t) override { add(1); }
    std::uint64_t position() override { return count_; }

private:
    void add(std::uint64_t n) {
        count_ += n;
        if (count_ > cap)
            throw full{};
    }
    std::uint64_t count_ = 0;
};

inline void run_decoder(algorithm::decompressor& decoder, const std::uint8_t* data, std::size_t size) {
    stream::memory_input in(stream::block(data, size));
    capped_output out;
    stream::decompress_transform transform(decoder, 65536, 65536);
    try {
        transform.process_full(in, out);
    } catch (const algorithm::exception&) {
    } catch (const capped_output::full&) {
    }
}

}  // namespace fuzz
