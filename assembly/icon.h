// The SEA's icon. A stub carries one icon image of 32x32 pixels at 32 bits
// per pixel; assembly does not rebuild the stub's resources but overwrites
// that image's bytes with the chosen icon's, which have exactly the same
// size, so nothing else in the stub moves.
//
// The replacement bytes come from an icon file: the first directory entry
// whose image has the stub image's size. The builder writes icon files of
// one fixed layout (profile icons, favorites): 4286 bytes, little-endian as
// icon files are:
//
//   0   6     header: reserved 0, type 1 (icon), one image
//   6   16    directory entry: 32, 32, 0 colours, 0, 1 plane, 32 bits,
//             image size 4264, image offset 22
//   22  40    bitmap header: 40, width 32, height 64 (colour and mask),
//             1 plane, 32 bits, no compression, size field 1024, zeros
//   62  4096  colour data, bottom-up rows of 32 four-byte pixels
//   4158 128  mask, bottom-up rows of 32 bits (4 bytes a row)
//
// Bytes 22 to 4285 are the image the stub's image is replaced with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assembly {

constexpr int icon_side = 32;
constexpr int icon_bits = 32;
constexpr std::uint32_t icon_image_offset = 22;
constexpr std::uint32_t bitmap_header_size = 40;
// Bitmap header, colour data, mask.
constexpr std::uint32_t icon_image_size =
    bitmap_header_size + icon_side * icon_side * icon_bits / 8 + icon_side * icon_side / 8;
constexpr std::uint32_t icon_file_size = icon_image_offset + icon_image_size;
static_assert(icon_image_size == 4264 && icon_file_size == 4286);

// Icon files' little-endian fields.
inline std::uint32_t get16(const std::uint8_t* at) { return at[0] | std::uint32_t(at[1]) << 8; }
inline std::uint32_t get32(const std::uint8_t* at) { return get16(at) | get16(at + 2) << 16; }

// The header and the most entries its count can name: the most of a file
// the directory reader looks at.
constexpr std::size_t icon_directory_max_bytes = 6 + 65535 * 16;

// The image offset of the first directory entry whose image size is `size`
// among the file's first `count` bytes (of file_size in all); 0 when there
// is none, the bytes are no icon file, or the image would reach past the end.
std::uint32_t icon_entry_offset(const std::uint8_t* front, std::size_t count, std::uint64_t file_size,
                                std::uint32_t size);

// Where the first bitmap header of a 32x32 32-bit icon image (stored height
// 64: colour and mask) starts in the stub, and its image's size; size 0 when
// the stub holds none wholly inside it.
struct icon_place {
    std::size_t position = 0;
    std::uint32_t size = 0;
};
icon_place find_icon_image(const std::uint8_t* stub, std::size_t count);

// Replaces the stub's 32x32 32-bit image with the icon file's image of the
// same size; the stub keeps its length. False, with the stub unchanged,
// when the stub has no such image or the icon file none of its size.
bool patch_icon(std::vector<std::uint8_t>& stub, const std::vector<std::uint8_t>& icon_file);

}  // namespace assembly
