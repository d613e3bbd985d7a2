// The three folder operations the destination step needs, on the system's
// narrow (ANSI) paths. One small file per platform.
#pragma once

#include <string>

namespace wendlock::self {

bool folder_exists(const std::string& path);
bool make_folder(const std::string& path);
// Succeeds only for an empty folder.
bool remove_folder(const std::string& path);

}  // namespace wendlock::self
