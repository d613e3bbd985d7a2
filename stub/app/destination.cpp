#include "stub/app/destination.h"

#include <cctype>

#include "foundation/format/folders.h"
#include "foundation/un/exception.h"
#include "foundation/yo/item.h"

namespace wendlock::self {

namespace {

bool is_drive_root(const std::string& path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           path[2] == '\\';
}

yo::path to_path(const std::string& path) { return yo::path(any::string::from_utf8(path)); }

}  // namespace

bool folder_exists(const std::string& path) { return yo::directory(to_path(path)).is_directory(); }

bool resolve_path(std::string& path, const folder_lookup& folder_of) {
    const settings::location_match match = settings::match_location(path);
    if (match.where != settings::location::none) {
        std::string replacement = folder_of(match.where);
        if (!replacement.empty()) {
            replacement += match.rest;
            if (replacement.size() >= path_capacity)
                return false;
            path = std::move(replacement);
        }
    }
    for (char& c : path)
        if (c == '/')
            c = '\\';
    if (path.empty() || path.back() != '\\')
        path += '\\';
    remove_parent_steps(path);
    // The final backslash may push a path past the limit.
    return path.size() < path_capacity;
}

void remove_parent_steps(std::string& path) {
    std::size_t from = 0;
    for (;;) {
        std::size_t dots = path.find("..", from);
        if (dots == std::string::npos)
            return;
        bool between_backslashes = dots >= 1 && path[dots - 1] == '\\' && dots + 2 < path.size() &&
                                   path[dots + 2] == '\\';
        // The backslash in front of the folder name that ".." cancels.
        std::size_t folder = between_backslashes && dots >= 2 ? path.rfind('\\', dots - 2) : std::string::npos;
        if (folder == std::string::npos) {
            from = dots + 1;
            continue;
        }
        path.erase(folder, dots + 2 - folder);
        from = folder;
    }
}

bool create_path(const std::string& path, std::vector<std::string>& created) {
    if (!is_drive_root(path) || !folder_exists(path.substr(0, 3)))
        return true;
    std::vector<yo::path> made;
    bool complete = true;
    try {
        format::create_directories(to_path(path), &made);
    } catch (const un::exception&) {
        complete = false;  // the levels made so far are still listed
    }
    for (const yo::path& level : made)
        created.push_back(level.join().utf8());
    return complete;
}

void remove_created_folders(std::vector<std::string>& created) {
    while (!created.empty()) {
        // Only an empty folder is tried. Under Wine even a failing removal
        // marks the folder as being deleted for a moment, and the post
        // command, started in the destination just before, then loses it as
        // its current folder.
        yo::directory folder(to_path(created.back()));
        if (folder.is_empty())
            folder.remove(false);
        created.pop_back();
    }
}

}  // namespace wendlock::self
