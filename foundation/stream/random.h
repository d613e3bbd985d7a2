// stream::random: random access beside an input or output interface (the
// file streams over forks implement it).
#pragma once

#include <cstdint>

namespace stream {

class random {
public:
    virtual ~random() = default;
    virtual void seek(std::uint64_t position) = 0;
};

}  // namespace stream
