// SEAs whose settings the stub cannot use end silently with exit status 1
// (a failure, for the script that ran them): nothing shown, nothing
// extracted.
#include <gtest/gtest.h>

#include "tests/stub/win32/sea_harness.h"

namespace {

using namespace harness;

TEST(StubSettings, UnusableSettingsEndSilently) {
    std::string folder = work_folder("unusable");
    std::string out = folder + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    seamaker::bytes good = seamaker::standard_block(general(out));

    seamaker::bytes damaged = good;
    damaged[20] ^= 0x01;  // inside the chunks: the checksum no longer holds

    seamaker::bytes no_prop = seamaker::make_block({{settings::tag_icon, {}},
                                                    {settings::tag_ndlg, seamaker::disabled_payload()}});
    seamaker::bytes short_prop = seamaker::make_block({{settings::tag_prop, {0}}});

    // The block's magic at position 1021 of a 1024-byte read is never
    // tested, so the block is not found.
    seamaker::bytes misplaced(1021, 0);
    misplaced.insert(misplaced.end(), good.begin(), good.end());

    struct unusable_case {
        const char* why;
        seamaker::bytes block;
    };
    const unusable_case cases[] = {
        {"damaged block", damaged},
        {"no prop chunk", no_prop},
        {"prop shorter than 2 bytes", short_prop},
        {"block where the scan does not look", misplaced},
    };
    for (const unusable_case& c : cases) {
        std::string sea = write_sea(folder, "unusable", c.block, "infozip_folders.zip");
        guidriver::process run(command_for(sea));
        EXPECT_TRUE(ended_silently(run, sea_failed)) << c.why;
        EXPECT_FALSE(exists(out + "\\readme.txt")) << c.why;
    }

    // The same SEA with its block intact does expand: the cases above fail
    // for their reason only.
    guidriver::process run(command_for(write_sea(folder, "usable", good, "infozip_folders.zip")));
    EXPECT_TRUE(ended_with_0(run));
    EXPECT_TRUE(exists(out + "\\readme.txt"));
}

}  // namespace
