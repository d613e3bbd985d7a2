// An output that keeps every byte written to it and the size of every write,
// and counts flushes: tests of decoders and stream filters read what reached
// the output and in which pieces.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/stream/output.h"

namespace test_support {

class recording_output : public stream::output {
public:
    using stream::output::put;
    using stream::output::write;
    void write(const void* buffer, std::uint32_t count) override {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        data.insert(data.end(), p, p + count);
        writes.push_back(count);
    }
    void put(std::uint8_t byte) override { write(&byte, 1); }
    std::uint64_t position() override { return data.size(); }
    void flush() override { ++flushes; }

    std::vector<std::uint8_t> data;
    std::vector<std::uint32_t> writes;
    int flushes = 0;
};

}  // namespace test_support
