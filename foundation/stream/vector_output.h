// stream::vector_output: writes into a growable byte array (not owned) from
// a start position; readers pass the array's length to append. Seeking
// moves the write position, so a writer can go back and fill in a record
// (a position past the end grows the array with zeros on the next write).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/stream/output.h"
#include "foundation/stream/random.h"

namespace stream {

class vector_output : public output, public random {
public:
    vector_output(std::vector<std::uint8_t>& array, std::uint64_t start) : array_(&array), position_(start) {}

    using output::put;
    using output::write;
    void write(const void* buffer, std::uint32_t count) override;
    void put(std::uint8_t byte) override;
    void put(std::uint8_t byte, std::uint64_t count) override;
    // Grows the array by count (unknown: the source's size()) and reads
    // straight into it; trims what the source did not deliver.
    std::uint64_t copy_from(input& source, std::uint64_t count) override;
    std::uint64_t position() override { return position_; }
    std::uint64_t size() override { return position_; }
    void seek(std::uint64_t position) override { position_ = position; }
    void resize(std::uint64_t new_size) override;

private:
    std::vector<std::uint8_t>* array_;
    std::uint64_t position_;
};

}  // namespace stream
