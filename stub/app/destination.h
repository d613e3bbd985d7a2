// The destination folder: resolving the creator's expansion path (location
// tokens, separators, final backslash, parent steps) and creating its missing
// folders. The platform's side (which folder a token stands for, the folder
// browser) is in win32/settle_destination.cpp; this part is portable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "settings/locations.h"

namespace wendlock::self {

// The longest path the system takes (through the wide functions, with the
// "\\?\" prefix), with room for its terminator. Paths are UTF-8 here
// and wide text at the system: a byte count is never smaller than the
// character count, so the check never lets a path through that is too long.
constexpr std::size_t path_capacity = 32768;

// The folder a location token stands for on this machine; an empty answer
// leaves the token in the path.
using folder_lookup = std::function<std::string(settings::location)>;

// True for an existing folder.
bool folder_exists(const std::string& path);

// Rewrites path in place: a location token at its very start (the settings
// library's rule) is replaced, "/" becomes "\", a final "\" is added and
// "folder\.." steps are removed. False when the result would not fit the
// path capacity.
bool resolve_path(std::string& path, const folder_lookup& folder_of);

// Removes every "\name\.." step; a ".." with no folder before it stays.
void remove_parent_steps(std::string& path);

// For a path "X:\...\" on an existing drive: creates every missing folder
// level from the outside in and pushes each one it made onto created
// (newest last). False when a level cannot be created.
bool create_path(const std::string& path, std::vector<std::string>& created);

// Tries to remove the created folders, newest first; only empty ones go.
void remove_created_folders(std::vector<std::string>& created);

}  // namespace wendlock::self
