// format::qvx5::item_reader: moves one fork's data from the archive to its
// output: through decryption when the fork is encrypted, through the
// method's decoder (stored forks are copied), into a CRC-16 check against
// the fork's data check value (method 15 carries its own CRC-32 instead).
//
// The fork's bytes are bounded by a window of its compressed size; the
// archive finds the next entry by its offset, so whatever a decoder leaves
// unread does not matter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/stream/input.h"
#include "foundation/stream/output.h"
#include "foundation/stream/transforms.h"
#include "qvx5/algorithm/isp/decompressor.h"
#include "qvx5/algorithm/quorvel/decompressor.h"
#include "qvx5/format/qvx5/headers.h"

namespace format::qvx5 {

// The decoders of one archive: each is made at the first fork of its
// method, with its two 64 KiB buffers, and started again for every later
// one (the ISP tables and the Quorvel block arrays are large to make per
// fork).
class decoders {
public:
    static constexpr std::uint32_t buffer_size = 65536;

    // Decodes a fork of method 13 or 15 from `source` to `target`.
    std::uint64_t decode(std::uint8_t method, stream::input& source, stream::output& target);

private:
    template <class Decoder>
    struct kept {
        Decoder decoder;
        stream::decompress_transform transform{decoder, buffer_size, buffer_size};
    };
    template <class Decoder>
    static std::uint64_t run(std::unique_ptr<kept<Decoder>>& slot, stream::input& source, stream::output& target);

    std::unique_ptr<kept<algorithm::isp::decompressor>> isp_;
    std::unique_ptr<kept<algorithm::quorvel::decompressor>> quorvel_;
};

class item_reader {
public:
    // `shared` are the archive's decoders.
    item_reader(const fork_info& fork, const std::string& password, decoders& shared)
        : fork_(&fork), password_(password), decoders_(&shared) {}

    // Refuses a fork this reader cannot extract, before its file is made:
    // "unsupported compression method" (a method outside 0, 13, 15, 16,
    // 17, 18 and 127), then "unknown encryption method" (other than 0 and
    // 5), then "unknown compression method" for a method that is accepted
    // but that no archive uses (16, 17, 18, 127).
    void prepare() const;
    // Moves the fork from the source (standing at its first byte) to the
    // target and checks it; returns the bytes written. A stored fork that
    // ends before its size raises "unexpected end of file"; a data check
    // value that is not 0 and differs, or a decoded size other than the
    // fork's, raises format::crc_exception "CRC mismatch, data is invalid"
    // (after the bytes were written; more bytes than the size stop at the
    // first block past it).
    std::uint64_t extract(stream::input& source, stream::output& target);

private:
    const fork_info* fork_;
    std::string password_;
    decoders* decoders_;
};

}  // namespace format::qvx5
