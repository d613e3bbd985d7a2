// zlib as the reference Deflate writer for tests and benchmarks (both builds).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace zip_test {

// A raw Deflate stream (no zlib or gzip wrapper) of `in`.
inline std::vector<std::uint8_t> deflate_raw(const std::vector<std::uint8_t>& in, int level,
                                             int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    std::vector<std::uint8_t> out(deflateBound(&z, uLong(in.size())) + 64);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace zip_test
