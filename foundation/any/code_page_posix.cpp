// Host seam of the code-page converter. Linux has no OEM code page, so CP437
// (the OEM page of a default Windows installation) stands in for it, and
// CP1252 plays the one other "installed" page. Bytes below 0x80 are ASCII in
// both; the tables give the upper halves.
#include "foundation/any/code_page.h"

#include <array>

#include "foundation/any/utf8.h"

namespace any::system_code_page {

namespace {

constexpr unsigned cp437 = 437;
constexpr unsigned cp1252 = 1252;

constexpr std::array<char16_t, 128> cp437_upper = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// 0x80-0x9F differ from Latin-1; the five unassigned bytes map to the C1
// control of the same value, as the system does.
constexpr std::array<char16_t, 32> cp1252_80_9f = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool decode(unsigned page, unsigned char byte, wchar_t& out) {
    if (byte < 0x80) {
        out = byte;
        return true;
    }
    if (page == cp437) {
        out = cp437_upper[byte - 0x80];
        return true;
    }
    if (page == cp1252) {
        out = byte < 0xA0 ? cp1252_80_9f[byte - 0x80] : byte;
        return true;
    }
    return false;
}

bool encode(unsigned page, wchar_t c, char& out) {
    if (c < 0x80) {
        out = char(c);
        return true;
    }
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        wchar_t mapped;
        if (decode(page, (unsigned char)byte, mapped) && mapped == c) {
            out = char(byte);
            return true;
        }
    }
    return false;
}

}  // namespace

unsigned oem() { return cp437; }

std::vector<unsigned> installed() { return {cp437, cp1252}; }

std::size_t from_unicode(unsigned page, const std::wstring& wide, char* out, std::size_t out_size) {
    if (wide.size() > out_size)
        return 0;
    for (std::size_t i = 0; i < wide.size(); ++i)
        if (!encode(page, wide[i], out[i]))
            return 0;
    return wide.size();
}

std::size_t to_unicode(unsigned page, const std::string& narrow, wchar_t* out, std::size_t out_size) {
    if (narrow.size() > out_size)
        return 0;
    for (std::size_t i = 0; i < narrow.size(); ++i)
        if (!decode(page, (unsigned char)narrow[i], out[i]))
            return 0;
    return narrow.size();
}

std::string to_system(const std::wstring& wide) { return utf8::encode(wide); }

std::wstring from_system(const std::string& narrow) { return utf8::decode(narrow); }

}  // namespace any::system_code_page
