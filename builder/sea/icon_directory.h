// An icon file's header and directory (little-endian, as icon files are),
// read from its first bytes. Portable, so the host build fuzzes the reader;
// FindIconEntry (icon_file.h) reads the file's front and asks here.
#pragma once

#include <cstddef>
#include <cstdint>

// Icon files' little-endian fields.
inline std::uint32_t Get16(const std::uint8_t* at) { return at[0] | std::uint32_t(at[1]) << 8; }
inline std::uint32_t Get32(const std::uint8_t* at) { return Get16(at) | Get16(at + 2) << 16; }

// The header and the most entries its count can name: the most of a file
// the directory reader looks at.
constexpr std::size_t kIconDirectoryMaxBytes = 6 + 65535 * 16;

// The image offset of the first directory entry whose image size is `size`
// among the file's first `count` bytes (of fileSize in all); 0 when there is
// none, the bytes are no icon file, or the image would reach past the end.
std::uint32_t IconEntryOffset(const std::uint8_t* front, std::size_t count, std::uint64_t fileSize,
                              std::uint32_t size);
