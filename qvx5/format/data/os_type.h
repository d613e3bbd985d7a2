// format::data::os_type: a Mac four-character code (a file's type or
// creator), held as text. QVX5 keeps the codes of Mac entries; nothing on
// Windows uses them.
#pragma once

#include <string>

#include "foundation/stream/input.h"
#include "foundation/stream/output.h"

namespace format::data {

class os_type {
public:
    // Exactly 4 bytes; with strict, fewer raise "stream is too short".
    void read(stream::input& source, bool strict);
    // The first 4 characters, blanks after a shorter text.
    void write_to(stream::output& target) const;

    std::string text = "????";
};

}  // namespace format::data
