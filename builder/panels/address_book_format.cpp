/*
 * Parses the address book bytes with CFields, a cursor that reads big-endian unsigned numbers and
 * length-prefixed texts and returns false rather than read past the end. ParseAddressBook reads
 * the version and the count, then that many entries. Any field that runs short discards every
 * entry read so far. Bytes after the last entry are ignored.
 */
#include "builder/panels/address_book_format.h"

#include <cstring>

namespace {

// Reads big-endian fields from the front of the bytes; false once they
// run out.
class CFields {
public:
    CFields(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Number(std::uint32_t& value, int bytes) {
        // m_at never passes m_size, so this subtraction cannot wrap.
        if (m_size - m_at < std::size_t(bytes))
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | m_data[m_at++];
        return true;
    }
    bool Text(std::string& text) {
        std::uint32_t length;
        if (!Number(length, 1) || m_size - m_at < length)
            return false;
        const char* start = reinterpret_cast<const char*>(m_data + m_at);
        // The text ends at its first zero byte, but the cursor still skips the whole stored
        // length. For example, length 5 over "ab\0cd" gives "ab" and moves past all 5 bytes.
        text.assign(start, strnlen(start, length));
        m_at += length;
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

}  // namespace

std::vector<CAddressEntry> ParseAddressBook(const std::uint8_t* data, std::size_t size) {
    CFields in(data, size);
    std::uint32_t version, count;
    if (!in.Number(version, 2) || version >= 2 || !in.Number(count, 2))
        return {};
    std::vector<CAddressEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        CAddressEntry entry;
        if (!in.Text(entry.name) || !in.Text(entry.address) || !in.Number(entry.lastUse, 4) ||
            !in.Number(entry.uses, 4))
            return {};  // a short file: the book stays empty
        entries.push_back(std::move(entry));
    }
    return entries;
}
