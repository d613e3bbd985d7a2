// stream::transform: moves bytes from an input to an output (a plain copy or
// a decompression). The base raises for what an implementation leaves out.
#pragma once

#include <cstdint>

#include "foundation/stream/input.h"
#include "foundation/stream/output.h"

namespace stream {

class transform {
public:
    transform() = default;
    transform(const transform&) = delete;
    transform& operator=(const transform&) = delete;
    virtual ~transform() = default;

    virtual void hook_1() {}
    virtual void hook_2() {}
    // Moves up to count bytes; returns the number produced.
    virtual std::uint64_t process_partial(input& source, output& target, std::uint64_t count);
    // Moves everything the source holds; returns the number produced.
    virtual std::uint64_t process_full(input& source, output& target);
};

}  // namespace stream
