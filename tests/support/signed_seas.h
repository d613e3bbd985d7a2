// The signed SEAs tests/fixtures/make_signed_seas.sh makes, and why each is
// there; seatool's test and the stubs' Wine test expand every one.
#pragma once

namespace test_support {

struct signed_sea {
    const char* name;
    const char* below;  // the folder of the destination that receives the tree ("" or "tree")
    const char* reason;
};

inline constexpr signed_sea signed_seas[] = {
    {"zip.exe", "", "a ZIP SEA: its end record is found before the signature"},
    {"zip_chain.exe", "", "a signature longer than the end record's search window"},
    {"qvx5.exe", "tree", "a QVX5 SEA: the archive is read from its front and knows its size"},
    {"qvx5_chain.exe", "tree", "the same with a long signature"},
};

}  // namespace test_support
