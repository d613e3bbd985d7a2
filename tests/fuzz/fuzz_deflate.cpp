// Fuzzes the Deflate decompressor behind its stream interface, and checks it
// against zlib: whenever both accept a stream, the outputs must agree.
// (Ours is more lenient by design: incomplete codes and references before
// the first byte are accepted, so only joint successes are compared.)
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "foundation/stream/vector_output.h"
#include "foundation/un/exception.h"
#include "zip/algorithm/deflate/decompressor.h"

namespace {

constexpr std::size_t output_cap = 16u << 20;  // keeps bombs quick

bool zlib_inflate(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    int rc = Z_OK;
    std::uint8_t chunk[65536];
    while (rc == Z_OK && out.size() < output_cap) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    stream::memory_input in(stream::block(data, size));
    std::vector<std::uint8_t> ours;
    bool ours_ok = false;
    try {
        algorithm::deflate::decompressor d;
        d.start(in);
        stream::vector_output out(ours, 0);
        while (ours.size() < output_cap && d.produce(out, 1 << 20) != stream::unknown) {
        }
        ours_ok = ours.size() < output_cap;
    } catch (const algorithm::exception&) {
    }
    std::vector<std::uint8_t> theirs;
    if (ours_ok && zlib_inflate(data, size, theirs) && theirs.size() < output_cap && theirs != ours)
        __builtin_trap();
    return 0;
}
