// Fuzzes the ZIP walk (tests/fuzz/archive_walk.h), seeded with ZIPs made by
// real writers and SEAs made from them.
#include "tests/fuzz/archive_walk.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_scratch("fuzz_zip");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::walk_archive(data, size, "fuzz.zip");
    return 0;
}
