/*
 * Converts between UTF-8 bytes and wide text one character at a time. next() checks and decodes
 * one sequence, and the two append() overloads write a character as UTF-16 or UTF-32 units or as
 * UTF-8 bytes. decode() puts U+FFFD for each bad sequence and resumes at the byte after its lead;
 * encode() joins surrogate pairs and replaces lone surrogates.
 */
#include "foundation/any/utf8.h"

namespace any::utf8 {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Reads one character at `at`; false for an ill-formed sequence, after
// which `at` has moved past its first byte only.
bool next(std::string_view bytes, std::size_t& at, char32_t& out) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned lead = byte(at++);
    if (lead < 0x80) {
        out = lead;
        return true;
    }
    std::size_t extra;
    char32_t minimum;
    // Lead bytes C0, C1 and F5 to FF are refused here, and so are stray continuation bytes 80 to
    // BF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, minimum = 0x80, out = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, minimum = 0x800, out = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, minimum = 0x10000, out = lead & 0x07;
    } else {
        return false;
    }
    if (at + extra > bytes.size())
        return false;
    for (std::size_t i = 0; i < extra; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits. For example, C3 A9 starts from 0x03 and becomes
        // 0x03 << 6 | 0x29 = 0xE9.
        out = out << 6 | (byte(at + i) & 0x3F);
    }
    // This catches the overlong forms that the lead ranges let through, such as E0 80 80 giving 0,
    // which is below 0x800. It also catches surrogates and values past U+10FFFF from F4 leads.
    if (out < minimum || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF))
        return false;
    at += extra;
    return true;
}

void append(std::wstring& wide, char32_t c) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (c >= 0x10000) {
            // For example, U+1F600 becomes 0xF600, which is split into 0xD83D and 0xDE00.
            c -= 0x10000;
            wide += wchar_t(0xD800 + (c >> 10));
            wide += wchar_t(0xDC00 + (c & 0x3FF));
            return;
        }
    }
    wide += wchar_t(c);
}

void append(std::string& bytes, char32_t c) {
    if (c < 0x80) {
        bytes += char(c);
    } else if (c < 0x800) {
        bytes += char(0xC0 | c >> 6);
        bytes += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += char(0xE0 | c >> 12);
        bytes += char(0x80 | (c >> 6 & 0x3F));
        bytes += char(0x80 | (c & 0x3F));
    } else {
        bytes += char(0xF0 | c >> 18);
        bytes += char(0x80 | (c >> 12 & 0x3F));
        bytes += char(0x80 | (c >> 6 & 0x3F));
        bytes += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

bool is_valid(std::string_view bytes) {
    char32_t c;
    for (std::size_t at = 0; at < bytes.size();)
        if (!next(bytes, at, c))
            return false;
    return true;
}

std::wstring decode(std::string_view bytes) {
    std::wstring wide;
    wide.reserve(bytes.size());
    char32_t c;
    for (std::size_t at = 0; at < bytes.size();)
        append(wide, next(bytes, at, c) ? c : replacement);
    return wide;
}

std::string encode(std::wstring_view wide) {
    std::string bytes;
    bytes.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = char32_t(wide[i]);
        // A high surrogate followed by a low one joins into one character; any other surrogate
        // becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDFFF) {
            const bool paired = c < 0xDC00 && i + 1 < wide.size() && char32_t(wide[i + 1]) >= 0xDC00 &&
                                char32_t(wide[i + 1]) <= 0xDFFF;
            c = paired ? 0x10000 + ((c - 0xD800) << 10) + (char32_t(wide[++i]) - 0xDC00) : replacement;
        }
        append(bytes, c > 0x10FFFF ? replacement : c);
    }
    return bytes;
}

}  // namespace any::utf8
