/*
 * Converts between locations and their token texts and recognizes a token at the start of an
 * expansion path, ignoring ASCII letter case.
 */
#include "settings/locations.h"

#include "foundation/any/ascii.h"

namespace settings {

std::string_view location_token(location where) {
    switch (where) {
    case location::desktop:
        return desktop_token;
    case location::temp_folder:
        return temp_folder_token;
    case location::sea_folder:
        return sea_folder_token;
    case location::none:
        break;
    }
    // location::none, and any value outside the enum, yields an empty view.
    return {};
}

location_match match_location(std::string_view path) {
    // No token is the start of another, so the order does not matter.
    for (location where : {location::desktop, location::temp_folder, location::sea_folder}) {
        const std::string_view token = location_token(where);
        if (StartsWithAsciiNoCase(path, token))
            return {where, path.substr(token.size())};
    }
    return {location::none, path};
}

}  // namespace settings
