#include "stub/app/destination.h"

#include <cctype>

#include "stub/app/folders.h"

namespace wendlock::self {

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool is_drive_root(const std::string& path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           path[2] == '\\';
}

}  // namespace

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower_ascii(text[i]) != lower_ascii(prefix[i]))
            return false;
    return true;
}

bool resolve_path(std::string& path, const std::vector<location_token>& tokens) {
    for (const location_token& token : tokens) {
        if (token.text.empty() || !starts_with_ignoring_case(path, token.text))
            continue;
        std::string replacement = token.replacement();
        if (!replacement.empty()) {
            replacement += path.substr(token.text.size());
            if (replacement.size() >= path_capacity)
                return false;
            path = std::move(replacement);
        }
        break;  // at most one token applies
    }
    for (char& c : path)
        if (c == '/')
            c = '\\';
    if (path.empty() || path.back() != '\\')
        path += '\\';
    remove_parent_steps(path);
    // The final backslash may push a 255-character path past its buffer.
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
    // Each level is the text up to one of the backslashes after the root.
    for (std::size_t end = path.find('\\', 3); end != std::string::npos; end = path.find('\\', end + 1)) {
        std::string level = path.substr(0, end);
        if (folder_exists(level))
            continue;
        if (!make_folder(level))
            return false;
        created.push_back(level);
    }
    return true;
}

void remove_created_folders(std::vector<std::string>& created) {
    while (!created.empty()) {
        remove_folder(created.back());
        created.pop_back();
    }
}

}  // namespace wendlock::self
