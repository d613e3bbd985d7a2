// Creating the destination's missing folders and removing them again, on
// the real file system under Wine.
#include <gtest/gtest.h>

#include "stub/app/destination.h"
#include "tests/stub/win32/sea_harness.h"

namespace {

using harness::exists;
using wendlock::self::create_path;
using wendlock::self::remove_created_folders;

// create_path records each folder it makes in `created`, outermost first. Here A already existed,
// so only A\B and then A\B\C are listed. The trailing backslash does not add an empty level.
TEST(CreatePath, CreatesMissingLevelsFromTheOutsideIn) {
    std::string root = harness::work_folder("create path");
    CreateDirectoryA((root + "\\A").c_str(), nullptr);
    std::vector<std::string> created;
    EXPECT_TRUE(create_path(root + "\\A\\B\\C\\", created));
    EXPECT_EQ(created, (std::vector<std::string>{root + "\\A\\B", root + "\\A\\B\\C"})) << "A existed already";

    // A file in A\B keeps that folder; the empty A\B\C goes.
    harness::write_file(root + "\\A\\B\\kept.txt", "x");
    // remove_created_folders empties the list. It takes away only the folders left empty: A\B
    // holds kept.txt and stays, and the empty A\B\C goes.
    remove_created_folders(created);
    EXPECT_TRUE(created.empty());
    EXPECT_FALSE(exists(root + "\\A\\B\\C"));
    EXPECT_TRUE(exists(root + "\\A\\B\\kept.txt"));
}

// blocker is a file, so no folder can be made below it. create_path returns false and the list
// stays empty.
TEST(CreatePath, StopsAtALevelThatCannotBeMade) {
    std::string root = harness::work_folder("create path blocked");
    harness::write_file(root + "\\blocker", "a file where a folder should be");
    std::vector<std::string> created;
    EXPECT_FALSE(create_path(root + "\\blocker\\below\\", created));
    EXPECT_TRUE(created.empty());
    EXPECT_FALSE(exists(root + "\\blocker\\below"));
}

// Each path here is relative, on a share, or on a drive letter that does not exist. For each one
// create_path returns true and creates nothing.
TEST(CreatePath, OnlyForPathsOnAnExistingDrive) {
    std::vector<std::string> created;
    for (const char* path : {"Files\\", "\\\\server\\share\\x\\", "Q:\\no drive\\x\\"}) {
        EXPECT_TRUE(create_path(path, created)) << path;
        EXPECT_TRUE(created.empty()) << path;
    }
}

}  // namespace
