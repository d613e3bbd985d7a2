// Fuzzes the BZip2 decompressor (ZIP method 12) on raw streams: every
// malformed stream must end with algorithm::exception; memory follows the
// block size the stream states (at most 900 kB a block). Seeded with the
// streams the bzip2 program writes for small files (tools/fuzz.sh).
#include "tests/fuzz/decoder_run.h"
#include "zip/algorithm/bzip2/decompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static algorithm::bzip2::decompressor decoder;  // restarted per input, as per entry
    fuzz::run_decoder(decoder, data, size);
    return 0;
}
