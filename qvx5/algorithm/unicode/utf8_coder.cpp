/*
 * Turns QVX5 name bytes into wide text one character at a time. length_of picks a length from the
 * lead byte and the bytes after it must be continuation bytes. Only a sequence of that shape
 * reaches any::utf8, which replaces an invalid one with U+FFFD. Encoding hands the wide text
 * straight to any::utf8.
 */
#include "qvx5/algorithm/unicode/utf8_coder.h"

#include "foundation/any/utf8.h"
#include "foundation/un/exception.h"

namespace algorithm::unicode {

namespace {

[[noreturn]] void fail(const char* what) { throw algorithm::exception(what, "algorithm::unicode::utf8_coder"); }

bool continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length of the character starting at `lead`; raises for a byte that
// starts none.
std::size_t length_of(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 pass here as two-byte leads, and the overlong forms they start are left to
    // is_valid below; 0x80 to 0xBF and 0xF5 to 0xFF start nothing and fall through.
    if (lead >= 0xC0 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    fail("unexpected character");
}

}  // namespace

any::string utf8_coder::decode(std::string_view bytes) {
    std::wstring wide;
    wide.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = length_of(static_cast<unsigned char>(bytes[at]));
        // Checked before the continuation loop so that loop never reads past the end: a lone 0xE2
        // as the last byte gives at + 3 > size.
        if (at + length > bytes.size())
            fail("unexpected end of string");
        for (std::size_t i = 1; i < length; ++i) {
            if (!continuation(bytes[at + i]))
                fail(length == 2 ? "invalid character in a UTF8 pair"
                     : length == 3 ? "invalid character in a UTF8 trio"
                                   : "unexpected character");
        }
        const std::string_view character = bytes.substr(at, length);
        wide += any::utf8::is_valid(character) ? any::utf8::decode(character) : std::wstring(1, L'\xFFFD');
        at += length;
    }
    return any::string(std::move(wide));
}

std::string utf8_coder::encode(const any::string& text) { return any::utf8::encode(text.wide()); }

}  // namespace algorithm::unicode
