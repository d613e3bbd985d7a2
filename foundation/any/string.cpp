/*
 * Implements any::string's conversions by sending each direction to the process-wide
 * code_page_converter, the system seam or the UTF-8 codec. A failed code-page conversion becomes
 * any::exception.
 */
#include "foundation/any/string.h"

#include "foundation/any/code_page.h"
#include "foundation/any/utf8.h"
#include "foundation/un/exception.h"

namespace any {

string::string(const std::string& narrow) {
    if (!code_page_converter::instance().to_unicode(narrow, wide_))
        throw any::exception("cannot convert to Unicode", "any::string");
}

const std::string& string::narrow() const {
    if (!code_page_converter::instance().from_unicode(wide_, narrow_))
        throw any::exception("cannot convert from Unicode", "any::string");
    return narrow_;
}

string string::from_system(const std::string& narrow) { return system_code_page::from_system(narrow); }

std::string string::system() const { return system_code_page::to_system(wide_); }

string string::from_utf8(std::string_view bytes) { return utf8::decode(bytes); }

std::string string::utf8() const { return utf8::encode(wide_); }

std::string format_number(std::uint64_t value, unsigned base, unsigned min_digits) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // A base outside 2 to 36 falls back to 10.
    if (base < 2 || base > 36)
        base = 10;
    std::string reversed;
    // Digits come out least significant first, then are padded and reversed. For example, 255 in
    // base 16 with min_digits 4 gives "ff", then "ff00", then "00ff".
    do {
        reversed += digits[value % base];
        value /= base;
    } while (value != 0);
    while (reversed.size() < min_digits)
        reversed += '0';
    return std::string(reversed.rbegin(), reversed.rend());
}

}  // namespace any
