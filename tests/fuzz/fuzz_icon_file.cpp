// Fuzzes the icon file directory reader: any offset it returns must leave
// the asked-for image wholly inside the file.
#include <cstddef>
#include <cstdint>

#include "assembly/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    // The first four bytes choose the image size asked for; the rest is the file.
    const std::uint32_t wanted = assembly::get32(data);
    const std::uint8_t* file = data + 4;
    const std::size_t length = size - 4;
    const std::uint32_t offset = assembly::icon_entry_offset(file, length, length, wanted);
    if (offset != 0 && (offset > length || wanted > length - offset))
        __builtin_trap();
    return 0;
}
