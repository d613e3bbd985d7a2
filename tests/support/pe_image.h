// A hand-made Windows program head: the DOS header pointing at a PE32 (or
// PE32+) header whose optional header carries `directories` data directory
// entries, the security directory (the fifth) set to `offset`/`length`;
// zeros up to `total` bytes. Enough for the code that looks for a signature.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/byte_builder.h"

namespace test_support {

inline std::vector<std::uint8_t> pe_image(std::uint32_t offset, std::uint32_t length, std::size_t total,
                                          unsigned magic = 0x10B, unsigned directories = 16) {
    const unsigned directories_at = magic == 0x20B ? 112 : 96;
    byte_builder b;
    b.text("MZ");
    b.bytes.resize(0x3C);
    b.u32le(64);
    b.text(std::string_view("PE\0\0", 4)).u16le(0x14C).u16le(0).u32le(0).u32le(0).u32le(0);
    b.u16le(directories_at + directories * 8).u16le(0x102);  // optional header size, characteristics
    const std::size_t optional = b.bytes.size();
    b.u16le(magic);
    b.bytes.resize(optional + directories_at - 4);
    b.u32le(directories);
    for (unsigned i = 0; i < directories; ++i)
        i == 4 ? b.u32le(offset).u32le(length) : b.u32le(0).u32le(0);
    if (b.bytes.size() < total)
        b.bytes.resize(total);
    return b.bytes;
}

}  // namespace test_support
