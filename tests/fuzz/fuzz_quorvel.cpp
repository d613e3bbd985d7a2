// Fuzzes the Quorvel decoder (QVX5 method 15) on raw streams: every
// malformed stream must end with algorithm::exception; memory follows the
// block size the header states (at most 80 MiB). Seeded with the streams of
// archives seatool makes with --method 15.
#include "qvx5/algorithm/quorvel/decompressor.h"
#include "tests/fuzz/decoder_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static algorithm::quorvel::decompressor decoder;  // restarted per input, as per fork
    fuzz::run_decoder(decoder, data, size);
    return 0;
}
