/*
 * Returns the image offset of the first 16-byte directory entry, after the 6-byte header, whose
 * image size matches and lies wholly inside the file.
 */
#include "builder/sea/icon_directory.h"

std::uint32_t IconEntryOffset(const std::uint8_t* front, std::size_t count, std::uint64_t fileSize,
                              std::uint32_t size) {
    // Reserved 0, type 1 (an icon), the number of entries.
    if (count < 6 || Get16(front) != 0 || Get16(front + 2) != 1)
        return 0;
    const std::uint32_t entries = Get16(front + 4);
    for (std::uint32_t i = 0; i < entries && 6 + (i + 1) * 16 <= count; ++i) {
        const std::uint8_t* entry = front + 6 + i * 16;
        const std::uint32_t offset = Get32(entry + 12);
        // Testing size against fileSize - offset, once offset <= fileSize holds, cannot wrap the
        // way offset + size could.
        if (Get32(entry + 8) == size && offset && offset <= fileSize && size <= fileSize - offset)
            return offset;
    }
    return 0;
}
