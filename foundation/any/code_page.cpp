/*
 * Converts wide text to narrow and back through code pages, over the system seam's raw calls.
 * from_unicode tries the OEM page and then each installed page until one converts without a
 * default character; to_unicode uses the OEM page only. The page list is read once, when
 * instance() first builds the converter.
 */
#include "foundation/any/code_page.h"

namespace any {

code_page_converter& code_page_converter::instance() {
    // Deliberately leaked: conversions may run during static destruction.
    static code_page_converter* converter = new code_page_converter;
    return *converter;
}

code_page_converter::code_page_converter()
    : page_(system_code_page::oem()), installed_(system_code_page::installed()) {}

static bool try_page(unsigned page, const std::wstring& wide, std::string& narrow) {
    // The seam returns 0 both on failure and when a default character was needed, so either case
    // makes this page lose.
    std::size_t count = system_code_page::from_unicode(page, wide, narrow.data(), narrow.size());
    if (count == 0)
        return false;
    while (count > 0 && narrow[count - 1] == '\0')
        --count;
    narrow.resize(count);
    return true;
}

bool code_page_converter::from_unicode(const std::wstring& wide, std::string& narrow) const {
    narrow.clear();
    if (wide.empty())
        return true;
    // Twice the code units covers every double-byte page.
    narrow.assign(wide.size() * 2, '\0');
    if (try_page(page_, wide, narrow))
        return true;
    for (unsigned page : installed_) {
        // The buffer is refilled for each page because a failed attempt may already have written
        // into it.
        narrow.assign(wide.size() * 2, '\0');
        if (try_page(page, wide, narrow))
            return true;
    }
    narrow.clear();
    return false;
}

bool code_page_converter::to_unicode(const std::string& narrow, std::wstring& wide) const {
    wide.clear();
    if (narrow.empty())
        return true;
    // One code unit per byte is enough for a single- or double-byte page. A count of 0 leaves wide
    // empty and reports failure.
    wide.assign(narrow.size(), L'\0');
    std::size_t count = system_code_page::to_unicode(page_, narrow, wide.data(), wide.size());
    wide.resize(count);
    return count != 0;
}

unsigned parse_code_page_id(const char* text) {
    unsigned value = 0;
    for (; *text; ++text) {
        char c = *text;
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'z')
            digit = unsigned(c - 'a') + 10;
        else if (c >= 'A' && c <= 'Z')
            digit = unsigned(c - 'A') + 10;
        else
            break;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace any
