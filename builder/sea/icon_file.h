// The SEA's icon. A stub carries one icon image of 32x32 pixels at 32 bits
// per pixel; Create does not rebuild the stub's resources but overwrites
// that image's bytes in the SEA with the chosen icon's, which have exactly
// the same size, so nothing else in the stub moves.
//
// The replacement bytes come from an icon file of our own fixed layout
// (WriteIconFile), which also stores profile icons and favorites: 4286
// bytes, little-endian as icon files are:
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

#include <windows.h>

#include <cstdint>
#include <string>

class CByteStream;

constexpr int kIconSide = 32;
constexpr int kIconBits = 32;
constexpr std::uint32_t kIconImageOffset = 22;
// Bitmap header, colour data, mask.
constexpr std::uint32_t kIconImageSize = 40 + kIconSide * kIconSide * kIconBits / 8 + kIconSide * kIconSide / 8;
constexpr std::uint32_t kIconFileSize = kIconImageOffset + kIconImageSize;
static_assert(kIconImageSize == 4264 && kIconFileSize == 4286);

// Writes the icon as an icon file of the layout above, replacing an
// existing file. Nothing for no icon; a file that cannot be written is
// skipped silently.
void WriteIconFile(HICON icon, const std::string& path);

// From the stream's start, the first bitmap header of a width x height icon
// image (its stored height is twice the icon's: colour and mask) at that
// depth: its image size, with the stream on its first byte; 0 with the
// stream at its start when there is none.
std::uint32_t FindIconImage(CByteStream& stream, int width, int height, int bitsPerPixel);

// The image offset of the icon file's first directory entry whose image
// size is `size`; 0 when there is none, the file is no icon file, or the
// image would reach past the file's end.
std::uint32_t FindIconEntry(const std::string& path, std::uint32_t size);

// Replaces the stub's 32x32 32-bit image inside the SEA with the icon's;
// the SEA keeps its length. Only an image wholly inside the stub (the SEA's
// first stubSize bytes) counts: a stub without one must not have a look-alike
// in the archive overwritten. Without such an image, or when the icon cannot
// be written to a temporary file and read back, the SEA is left alone.
void PatchStubIcon(CByteStream& sea, HICON icon, std::uint32_t stubSize);
