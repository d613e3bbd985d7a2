/*
 * Reads a four-character code as raw bytes; a lenient read keeps however many arrived, so a short
 * input gives a shorter text, even an empty one.
 */
#include "qvx5/format/data/os_type.h"

#include "foundation/un/exception.h"

namespace format::data {

void os_type::read(stream::input& source, bool strict) {
    char code[4];
    const std::uint32_t got = source.read(code, 4);
    if (strict && got < 4)
        throw format::exception("stream is too short", "format::data::os_type");
    text.assign(code, got);
}

}  // namespace format::data
