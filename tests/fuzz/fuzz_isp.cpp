// Fuzzes the ISP decoder (QVX5 method 13) on raw streams: every malformed
// stream must end with algorithm::exception, in fixed memory. Seeded with
// the streams of archives seatool makes with --method 13.
#include "qvx5/algorithm/isp/decompressor.h"
#include "tests/fuzz/decoder_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static algorithm::isp::decompressor decoder;  // restarted per input, as per fork
    fuzz::run_decoder(decoder, data, size);
    return 0;
}
