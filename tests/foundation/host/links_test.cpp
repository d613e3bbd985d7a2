// Links below the destination, made the host's way (symbolic links; Wine
// shows a host link as a plain folder, and makes none itself): an entry's
// folders are never made through one that the run did not make, while the
// destination itself, and whatever lies above it, may be one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/format/folders.h"
#include "foundation/un/exception.h"

namespace {

namespace fs = std::filesystem;

yo::path at(const fs::path& p) { return yo::path(any::string::from_utf8(p.string())); }

TEST(EntryFolders, NoLinkBelowTheDestinationIsFollowed) {
    const fs::path root = fs::absolute("links_test.tmp");
    fs::remove_all(root);
    fs::create_directories(root / "outside");
    fs::create_directories(root / "dest/real/deeper");
    fs::create_directory_symlink("../outside", root / "dest/sub");
    fs::create_directory_symlink("../../outside", root / "dest/real/sub");
    fs::create_directory_symlink("real", root / "dest/inner");
    fs::create_directory_symlink("dest", root / "dest_link");
    fs::create_directory_symlink(".", root / "up");

    struct link_case {
        const char* reason;
        const char* destination;  // below the root
        const char* folder;       // below the root: the entry's folder
        bool refused;
    } cases[] = {
        {"a link right below the destination", "dest", "dest/sub/new", true},
        {"the entry's own folder is the link", "dest", "dest/sub", true},
        {"a link further down", "dest", "dest/real/sub/new", true},
        {"a link that leads inside the destination is one too", "dest", "dest/inner/new", true},
        {"the destination itself is a link", "dest_link", "dest_link/linked/new", false},
        {"a link above the destination", "up/dest", "up/dest/real/deeper/new", false},
        {"folders that were there", "dest", "dest/real/deeper", false},
        {"missing folders are made", "dest", "dest/made/new", false},
        {"and are known not to be links", "dest", "dest/made/new/newer", false},
    };
    for (const link_case& c : cases) {
        try {
            format::create_entry_folders(at(root / c.folder), at(root / c.destination).size(), "shown",
                                         "format::zip::archive");
            EXPECT_FALSE(c.refused) << c.reason;
            EXPECT_TRUE(fs::is_directory(root / c.folder)) << c.reason;
        } catch (const un::exception& e) {
            EXPECT_TRUE(c.refused) << c.reason << ": " << e.message();
            EXPECT_EQ(e.message(), "format::zip::archive exception: unsafe entry name \"shown\".") << c.reason;
        }
    }
    EXPECT_TRUE(fs::is_empty(root / "outside"));
    fs::remove_all(root);
}

}  // namespace
