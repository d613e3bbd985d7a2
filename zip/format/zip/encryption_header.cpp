/*
 * Decrypts the 12-byte header through the cipher, which also advances its keys for the data that
 * follows. In strict mode, a wrong check byte raises a password exception.
 */
#include "zip/format/zip/encryption_header.h"

#include "foundation/un/exception.h"
#include "foundation/stream/decrypt_input.h"

namespace format::zip {

std::uint64_t encryption_header::read(stream::input& source, bool strict) {
    stream::decrypt_input plain(source, *cipher_);
    // Cleared first, so bytes from an earlier read cannot decide is_valid.
    bytes_.fill(0);
    plain.read(bytes_.data(), 12);
    if (strict && !is_valid())
        throw format::password_exception("bad password", "format::zip::encryption_header");
    // Always 12, however many bytes the read delivered.
    return 12;
}

}  // namespace format::zip
