// The address book file's entries read from its bytes (the layout is in
// address_book.h). Portable, so the host build fuzzes the reader; the
// builder reads the file whole and hands it here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CAddressEntry {
    std::string name;     // empty: none
    std::string address;  // empty: none
    std::uint32_t lastUse = 0;
    std::uint32_t uses = 0;
};

// The most a file can say: the two u16 and 65535 entries of two texts of
// 255 characters and two u32. Bytes beyond are never read.
constexpr std::size_t kAddressBookMaxBytes = 4 + 65535 * (2 * 256 + 8);

// The entries, or none for a short file or one of version 2 or more (not
// ours to read). A text stops at its first zero byte, as the builder's
// texts do.
std::vector<CAddressEntry> ParseAddressBook(const std::uint8_t* data, std::size_t size);
