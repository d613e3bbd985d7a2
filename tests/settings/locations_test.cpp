// The location tokens of an expansion path: which folder a path starts from
// and what follows, as the builder checks it and the stub resolves it.
#include "settings/locations.h"

#include <gtest/gtest.h>

#include <string>

namespace settings {
namespace {

// Each row gives a path, the location match_location must find, the text it must leave in rest,
// and a reason printed on failure. The rows show that a token counts only when it opens the path
// exactly, that ASCII letter case is ignored, that a byte other than the ASCII apostrophe does not
// match, and that whatever follows the closing angle bracket comes back untouched, even with no
// separator.
TEST(Locations, ATokenCountsOnlyAtTheVeryStartInAnyAsciiCase) {
    struct Case {
        const char* path;
        location where;
        const char* rest;
        const char* why;
    } cases[] = {
        {"<Recipient's Desktop>\\Expanded Files", location::desktop, "\\Expanded Files", "as the builder writes it"},
        {"<Recipient's Temp Folder>", location::temp_folder, "", "the token alone"},
        {"<Folder containing SEA>/x", location::sea_folder, "/x", "the rest is kept as typed"},
        {"<RECIPIENT'S DESKTOP>\\a", location::desktop, "\\a", "upper case"},
        {"<recipient's temp folder>\\a", location::temp_folder, "\\a", "lower case"},
        {"<Recipient's Desktop>Setup", location::desktop, "Setup", "the rest is not judged here"},
        {"C:\\<Recipient's Desktop>", location::none, "C:\\<Recipient's Desktop>", "not at the start"},
        {" <Recipient's Desktop>", location::none, " <Recipient's Desktop>", "a leading space"},
        {"<Recipient's Desktop", location::none, "<Recipient's Desktop", "cut short"},
        {"<Recipient\x92s Desktop>", location::none, "<Recipient\x92s Desktop>", "another apostrophe"},
        {"<Folder containing sea>", location::sea_folder, "", "SEA in lower case"},
        {"", location::none, "", "empty"},
    };
    for (const Case& c : cases) {
        // When no token matches, rest is the whole input, so a caller can use rest in every case.
        const location_match match = match_location(c.path);
        EXPECT_EQ(match.where, c.where) << c.why;
        EXPECT_EQ(std::string(match.rest), c.rest) << c.why;
    }
}

// location_token gives each location the spelling the builder stores.
TEST(Locations, EachLocationHasItsToken) {
    EXPECT_EQ(location_token(location::desktop), "<Recipient's Desktop>");
    EXPECT_EQ(location_token(location::temp_folder), "<Recipient's Temp Folder>");
    EXPECT_EQ(location_token(location::sea_folder), "<Folder containing SEA>");
    // location::none has no token at all, so its text is empty rather than some placeholder.
    EXPECT_TRUE(location_token(location::none).empty());
    // Feeding each token back through match_location ties the two functions together: a spelling
    // changed in one and not in the other fails here.
    for (location where : {location::desktop, location::temp_folder, location::sea_folder})
        EXPECT_EQ(match_location(location_token(where)).where, where);
}

}  // namespace
}  // namespace settings
