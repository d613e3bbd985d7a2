// The location tokens of the "prop" chunk's expansion path. A path may begin
// with one of three tokens that the stub replaces, on the recipient's
// machine, by the folder it stands for; the builder offers them as buttons
// and accepts a path that starts with one. Both read the path by this rule.
#pragma once

#include <string_view>

#include "settings/location_tokens.h"

namespace settings {

// The folders a token stands for; none for a path without a token.
enum class location { none, desktop, temp_folder, sea_folder };

// The tokens exactly as the builder writes them.
constexpr std::string_view desktop_token = SETTINGS_DESKTOP_TOKEN;
constexpr std::string_view temp_folder_token = SETTINGS_TEMP_FOLDER_TOKEN;
constexpr std::string_view sea_folder_token = SETTINGS_SEA_FOLDER_TOKEN;

// The token of a location; empty for none.
std::string_view location_token(location where);

struct location_match {
    location where = location::none;
    std::string_view rest;  // what follows the token; the whole path for none
};

// The token at the very start of path, in any ASCII letter case, and the
// rest of the path behind it. Only the start counts, and nothing is asked of
// the rest: "<Recipient's Desktop>x" matches with rest "x". The rest points
// into path.
location_match match_location(std::string_view path);

}  // namespace settings
