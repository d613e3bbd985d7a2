// The SEA helper writes what the stub reads: a block found right after the
// stub, with the General settings and every other panel switched off.
#include "tests/support/seamaker/seamaker.h"

#include <gtest/gtest.h>

namespace {

// Builds an image from stub bytes, then the settings block, then a tiny archive. It reads the
// image back through the settings reader. The block must be found exactly where the stub ends, and
// the archive must start right after the block.
TEST(Seamaker, BlockFollowsTheStubAndCarriesTheGeneralSettings) {
    settings::general_settings general{"Photos", "<Recipient's Desktop>\\Photos", true, false};
    // 3 KB of filler puts the block at offset 3072, which loaded->position must report.
    seamaker::bytes stub(3 * 1024, 0x90);
    seamaker::bytes archive = {'P', 'K', 5, 6};
    seamaker::bytes block = seamaker::standard_block(general);
    seamaker::bytes sea = seamaker::assemble(stub, block, archive);

    settings::memory_source source(sea);
    auto loaded = settings::read_block(source);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->position, stub.size());
    EXPECT_EQ(loaded->archive_start(), stub.size() + block.size());

    auto chunks = settings::walk_chunks(*loaded);
    settings::general_settings read;
    ASSERT_TRUE(settings::parse_general(*loaded, chunks.prop, read));
    EXPECT_EQ(read.dialog_title, "Photos");
    EXPECT_EQ(read.expansion_path, "<Recipient's Desktop>\\Photos");
    EXPECT_TRUE(read.allow_recipient_path);
    EXPECT_FALSE(read.create_path);
    // standard_block writes the other three panels' chunks present but not in force, so a reader
    // sees them switched off rather than missing.
    for (auto chunk : {chunks.ndlg, chunks.emal, chunks.post}) {
        EXPECT_TRUE(chunk.present());
        EXPECT_FALSE(settings::in_force(chunk));
    }
}

// A 256-character dialog title is refused with std::invalid_argument rather than cut to fit.
TEST(Seamaker, RefusesTextsTheFormatCannotHold) {
    settings::general_settings general{std::string(256, 'x'), "C:\\", false, false};
    EXPECT_THROW(seamaker::general_payload(general), std::invalid_argument);
}

}  // namespace
