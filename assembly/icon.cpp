// The icon file's directory and the patch of the stub's icon image (icon.h).
#include "assembly/icon.h"

#include <algorithm>

namespace assembly {

std::uint32_t icon_entry_offset(const std::uint8_t* front, std::size_t count, std::uint64_t file_size,
                                std::uint32_t size) {
    // Reserved 0, type 1 (an icon), the number of entries.
    if (count < 6 || get16(front) != 0 || get16(front + 2) != 1)
        return 0;
    const std::uint32_t entries = get16(front + 4);
    for (std::uint32_t i = 0; i < entries && 6 + (i + 1) * 16 <= count; ++i) {
        const std::uint8_t* entry = front + 6 + i * 16;
        const std::uint32_t offset = get32(entry + 12);
        if (get32(entry + 8) == size && offset && offset <= file_size && size <= file_size - offset)
            return offset;
    }
    return 0;
}

icon_place find_icon_image(const std::uint8_t* stub, std::size_t count) {
    // The bitmap header's size field, little-endian, starts every match.
    static constexpr std::uint8_t header_start[] = {bitmap_header_size, 0, 0, 0};
    const std::uint8_t* end = stub + count;
    for (const std::uint8_t* at = stub;; ++at) {
        at = std::search(at, end, std::begin(header_start), std::end(header_start));
        if (end - at < std::ptrdiff_t(bitmap_header_size))
            return {};
        if (get32(at + 4) == icon_side && get32(at + 8) == 2 * icon_side && get16(at + 14) == icon_bits) {
            // The first match only: a stub whose first such image does not
            // fit wholly inside it is left alone.
            const std::uint32_t size = icon_image_size;
            if (std::size_t(end - at) < size)
                return {};
            return {std::size_t(at - stub), size};
        }
    }
}

bool patch_icon(std::vector<std::uint8_t>& stub, const std::vector<std::uint8_t>& icon_file) {
    const icon_place place = find_icon_image(stub.data(), stub.size());
    if (!place.size)
        return false;
    const std::uint32_t offset = icon_entry_offset(
        icon_file.data(), std::min(icon_file.size(), icon_directory_max_bytes), icon_file.size(), place.size);
    if (!offset)
        return false;
    std::copy_n(icon_file.begin() + offset, place.size, stub.begin() + std::ptrdiff_t(place.position));
    return true;
}

}  // namespace assembly
