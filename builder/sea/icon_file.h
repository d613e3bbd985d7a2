// Icon files of the builder's one layout (assembly/icon.h describes it),
// made from an icon the builder shows: the SEA's icon for Create, profile
// icons and favorites.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The icon as an icon file of the fixed layout, scaled to 32x32 and
// converted to 32 bits per pixel with the screen's device context; empty
// for no icon or one the system cannot convert.
std::vector<std::uint8_t> IconFileBytes(HICON icon);

// Writes IconFileBytes as a file, replacing an existing file. Nothing for
// no icon; a file that cannot be written is skipped silently.
void WriteIconFile(HICON icon, const std::string& path);
