// format::zip::item_reader: moves one entry's data from the archive to its
// output: through decryption when the entry is encrypted, through the copy
// or the Deflate transform, into a CRC-32 check.
//
// Every entry's data is bounded by a window of its compressed size (for
// entries with a data descriptor, the central directory's size, which the
// archive puts into the header), and the reader skips to the window's end
// afterwards. So whatever a decoder reads ahead or gives back, the data
// descriptor is read from exactly the bytes after the entry's data.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/stream/input.h"
#include "foundation/stream/output.h"
#include "zip/format/zip/encryption_header.h"
#include "zip/format/zip/headers.h"
#include "zip/format/zip/traditional_cipher.h"

namespace format::zip {

class item_reader {
public:
    item_reader(const local_header& header, const std::string& password)
        : header_(&header), password_(password) {}

    // With the input at the entry's first data byte: for an encrypted entry,
    // keys from the password and the 12-byte encryption header, checked
    // ("bad password"). Nothing for other entries.
    void prepare(stream::input& source);
    // Moves the data, reads the data descriptor when there is one and checks
    // the CRC-32; returns the number of bytes written.
    std::uint64_t extract(stream::input& source, stream::output& target);

private:
    const local_header* header_;
    traditional_cipher cipher_;
    encryption_header encryption_{cipher_};
    std::string password_;
};

}  // namespace format::zip
