/*
 * Reads the entry's LZMA header, checks the properties size and bytes, then hands the source to
 * the decoding engine; produce() forwards to the engine and flushes the target. start() must run
 * before produce(), and once the engine has finished, produce() returns stream::unknown.
 */
#include "zip/algorithm/lzma/decompressor.h"

#include "foundation/un/exception.h"

namespace algorithm::lzma {

namespace {
constexpr const char* where = "algorithm::lzma::decompressor";
// Version (2 bytes), properties size (2), properties (5).
constexpr std::uint32_t properties_size = 5;
constexpr std::uint32_t header_size = 4 + properties_size;
}  // namespace

void decompressor::start(stream::input& source) {
    algorithm::decompressor::start(source);
    std::uint8_t header[header_size];
    if (source.read(header, header_size) != header_size)
        throw algorithm::exception("unexpected end of compressed data", where);
    properties p;
    // The size is little-endian: bytes 05 00 give 5. Any other size, or a properties byte naming
    // no valid triple, is rejected.
    if ((header[2] | header[3] << 8) != properties_size || !parse_properties(header + 4, p))
        throw algorithm::exception("bad properties", where);
    // size_ bounds the window even when end_marker_ lets the marker end the stream.
    engine_.start(source, p, size_, end_marker_);
}

std::uint64_t decompressor::produce(stream::output& target, std::uint64_t limit) {
    if (engine_.finished())
        return stream::unknown;
    const std::uint64_t written = engine_.decode(target, limit);
    target.flush();
    return written;
}

}  // namespace algorithm::lzma
