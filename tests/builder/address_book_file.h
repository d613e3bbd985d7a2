// An address book file written byte by byte, as the builder's tests set one
// up: version, count, then per entry name, address, last use and uses.
#pragma once

#include <string>
#include <vector>

#include "builder/panels/address_book.h"

inline std::string book_file(std::uint16_t version, const std::vector<CAddressEntry>& entries) {
    std::string bytes;
    const auto u16 = [&](std::uint32_t v) { bytes += char(v >> 8), bytes += char(v); };
    const auto u32 = [&](std::uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); };
    u16(version);
    u16(std::uint16_t(entries.size()));
    for (const CAddressEntry& entry : entries) {
        bytes += char(entry.name.size()) + entry.name;
        bytes += char(entry.address.size()) + entry.address;
        u32(entry.lastUse);
        u32(entry.uses);
    }
    return bytes;
}
