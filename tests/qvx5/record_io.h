// A QVX5 record's bytes as it writes them, and a strict read of a record
// from bytes, for the tests of single records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "foundation/stream/vector_output.h"

namespace qvx5_test {

template <class Record, class... Mode>
std::vector<std::uint8_t> written(const Record& record, Mode... mode) {
    std::vector<std::uint8_t> out;
    stream::vector_output sink(out, 0);
    record.write_to(sink, mode...);
    return out;
}

// Reads `record` strictly from the bytes; returns the bytes consumed.
template <class Record>
std::uint64_t read(Record& record, const std::vector<std::uint8_t>& from) {
    stream::memory_input in(from);
    const std::uint64_t consumed = record.read(in, true);
    EXPECT_EQ(in.position(), consumed) << "the record reads exactly what it says it consumed";
    return consumed;
}

}  // namespace qvx5_test
