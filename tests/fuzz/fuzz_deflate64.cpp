// Fuzzes the Deflate64 decompressor (ZIP method 9) on raw streams: every
// malformed stream must end with algorithm::exception. Seeded with the
// streams 7-Zip writes for small files (tools/fuzz.sh).
#include "tests/fuzz/decoder_run.h"
#include "zip/algorithm/deflate/decompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static algorithm::deflate::decompressor64 decoder;  // restarted per input, as per entry
    fuzz::run_decoder(decoder, data, size);
    return 0;
}
