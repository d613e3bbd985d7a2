// Signed SEAs as a recipient runs them: both stubs expand a SEA that
// osslsigncode signed after it was made, with a certificate alone and with
// a chain long enough to push the ZIP end record out of the window it is
// searched in. The SEAs are made and verified on the host before this
// program runs (ctest fixture "signed_seas", tests/fixtures/make_signed_seas.sh);
// their expansion path is the folder "out" beside them.
#include <gtest/gtest.h>

#include "tests/stub/win32/sea_harness.h"
#include "tests/support/signed_seas.h"

namespace {

using namespace harness;

TEST(SignedSea, BothStubsExpandASignedSeaByteForByte) {
    const std::string folder = guidriver::windows_path(SIGNED_SEAS);
    const std::string out = folder + "\\out";
    for (const test_support::signed_sea& c : test_support::signed_seas) {
        remove_tree(out);
        CreateDirectoryA(out.c_str(), nullptr);
        guidriver::process run(command_for(folder + "\\" + c.name));
        ASSERT_TRUE(ended_without_message(run)) << c.reason << "\n" << describe_windows(run.id());
        EXPECT_EQ(tree_difference(fixture("tree"), *c.below ? out + "\\" + c.below : out), "") << c.reason;
    }
}

}  // namespace
