// Fuzzes the reader of the builder's e-mail address book file, which lies
// in the creator's profile folder where anything may have changed it.
#include <cstddef>
#include <cstdint>

#include "builder/panels/address_book_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const CAddressEntry& entry : ParseAddressBook(data, size)) {
        if (entry.name.size() > 255 || entry.address.size() > 255)
            __builtin_trap();  // a length byte cannot say more
    }
    return 0;
}
