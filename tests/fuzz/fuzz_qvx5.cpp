// Fuzzes the QVX5 walk (tests/fuzz/archive_walk.h): headers, offsets and
// their loops, names, system headers and stored forks. Seeded with archives
// seatool makes and SEAs made from them, which all carry the identification
// text that sends them to the QVX5 reader.
#include "tests/fuzz/archive_walk.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_scratch("fuzz_qvx5");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::walk_archive(data, size, "fuzz.qvx");
    return 0;
}
