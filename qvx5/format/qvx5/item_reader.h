// format::qvx5::item_reader: moves one fork's data from the archive to its
// output: through the method's decoder (stored forks are copied) into a
// CRC-16 check against the fork's data check value.
//
// The fork's bytes are bounded by a window of its compressed size; the
// archive finds the next entry by its offset, so whatever a decoder leaves
// unread does not matter.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/stream/input.h"
#include "foundation/stream/output.h"
#include "qvx5/format/qvx5/headers.h"

namespace format::qvx5 {

class item_reader {
public:
    item_reader(const fork_info& fork, const std::string& password) : fork_(&fork), password_(password) {}

    // Refuses a fork this reader cannot extract, before its file is made:
    // "unsupported compression method" (a method outside 0, 13, 15, 16,
    // 17, 18 and 127), then "unknown encryption method" (other than 0 and
    // 5), then "unknown compression method" for a method that is accepted
    // but not built. Encrypted forks and methods 13 and 15 are refused in
    // the same way until their decoders are built.
    void prepare() const;
    // Moves the fork from the source (standing at its first byte) to the
    // target and checks it; returns the bytes written. A stored fork that
    // ends before its size raises "unexpected end of file"; a data check
    // value that is not 0 and differs raises format::crc_exception "CRC
    // mismatch, data is invalid" (after the bytes were written).
    std::uint64_t extract(stream::input& source, stream::output& target);

private:
    const fork_info* fork_;
    std::string password_;
};

}  // namespace format::qvx5
