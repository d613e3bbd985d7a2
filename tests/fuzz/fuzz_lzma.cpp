// Fuzzes the LZMA decoder (ZIP method 14) on raw entry data: every malformed
// stream must end with algorithm::exception. The input's first four bytes
// stand for the entry's header: bit 0 of the first says the stream ends
// with a marker, the next three are the uncompressed size (up to 16 MiB,
// so the window stays small enough to fuzz quickly); method 14's own data
// follows. Seeded with the entries of the LZMA fixtures.
#include "tests/fuzz/decoder_run.h"
#include "zip/algorithm/lzma/decompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const bool end_marker = (data[0] & 1) != 0;
    const std::uint64_t entry_size = data[1] | data[2] << 8 | std::uint32_t(data[3]) << 16;
    algorithm::lzma::decompressor decoder(entry_size, end_marker);
    fuzz::run_decoder(decoder, data + 4, size - 4);
    return 0;
}
