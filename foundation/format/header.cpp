#include "foundation/format/header.h"

#include <vector>

#include "foundation/un/exception.h"

namespace format {

void header::write(stream::output&) const {
    throw format::exception("headers are not written by readers", "format::header");
}

std::string header::read_text(stream::binary_input& in, std::uint32_t length, std::uint32_t width, bool strict) {
    std::uint32_t n = length;
    if (width < length) {
        if (strict)
            throw format::exception("name is too long", "format::header");
        n = width;
    }
    std::string text(n, '\0');
    const std::uint32_t got = n == 0 ? 0 : in.read(text.data(), n);
    if (strict && got < n)
        throw format::exception("input stream is too short", "format::header");
    text.resize(got);
    if (n < width) {
        std::vector<char> rest(width - n);
        in.read(rest.data(), width - n);
    }
    return text;
}

}  // namespace format
