// stream::null_output: takes every byte and keeps none, only counting them;
// what testing an archive decodes into.
#pragma once

#include <cstdint>

#include "foundation/stream/output.h"

namespace stream {

class null_output : public output {
public:
    using output::put;
    using output::write;
    void write(const void*, std::uint32_t count) override { position_ += count; }
    void put(std::uint8_t) override { ++position_; }
    void put(std::uint8_t, std::uint64_t count) override { position_ += count; }
    std::uint64_t position() override { return position_; }

private:
    std::uint64_t position_ = 0;
};

}  // namespace stream
