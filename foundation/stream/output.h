// stream::output: the abstract byte output every writer pushes into.
//
// Speed: put() is virtual per byte, as the slot table fixes it, and the base
// write() falls back to it; every real target and filter overrides write()
// with a block version, and copy_from moves blocks through the source's
// read() and this write(). So bulk traffic costs one virtual call per block.
//
// Derived classes that override one write or put overload bring the other in
// with `using output::write;` / `using output::put;`.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/stream/input.h"

namespace stream {

class output {
public:
    output() = default;
    output(const output&) = delete;
    output& operator=(const output&) = delete;
    virtual ~output() = default;

    // Slots 1 to 12, in the fixed order.
    virtual void hook_1() {}
    virtual void hook_2() {}
    virtual void write(std::string_view text);
    virtual void write(const void* buffer, std::uint32_t count);
    virtual void put(std::uint8_t byte) = 0;
    virtual void put(std::uint8_t byte, std::uint64_t count);
    // Moves count bytes (unknown: the source's size()) or until the source
    // ends, then flushes; returns the number moved.
    virtual std::uint64_t copy_from(input& source, std::uint64_t count);
    virtual std::uint64_t position() = 0;
    virtual std::uint64_t size() { return position(); }
    // Grows with zero bytes; the base cannot truncate and raises.
    virtual void resize(std::uint64_t new_size);
    virtual void flush() {}
    virtual void hook_3() {}
};

}  // namespace stream
