// algorithm::unicode::utf8_coder: QVX5 names as UTF-8. The characters
// themselves are any::utf8's; what belongs to QVX5 is which byte sequences
// stop an extraction, and with which message (a name read wrongly would
// reach the disk as another name).
//
// A name is a run of characters of one, two or three bytes (and, as
// today's writers make them, four: characters beyond U+FFFF). A sequence
// that is well formed in shape but not valid UTF-8 (an overlong form, a
// lone surrogate) is no error; it becomes U+FFFD, so that no character can
// hide behind another spelling of it.
#pragma once

#include <string>
#include <string_view>

#include "foundation/any/string.h"

namespace algorithm::unicode {

class utf8_coder {
public:
    // Raises algorithm::exception (where "algorithm::unicode::utf8_coder"):
    // "unexpected character" for a byte that cannot start a character,
    // "unexpected end of string" for a character cut off by the end,
    // "invalid character in a UTF8 pair" / "invalid character in a UTF8
    // trio" for a wrong continuation byte of a two- or three-byte
    // character (four-byte ones: "unexpected character").
    static any::string decode(std::string_view bytes);
    static std::string encode(const any::string& text);
};

}  // namespace algorithm::unicode
