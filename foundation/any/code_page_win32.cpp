// Windows seam of the code-page converter: the system's own tables.
#include "foundation/any/code_page.h"

#include <windows.h>

namespace any::system_code_page {

// CP_OEMCP is the system's placeholder for the current OEM page, and it is passed straight to the
// conversion calls.
unsigned oem() { return CP_OEMCP; }

// The callback of EnumSystemCodePagesA takes no context, so add_page reaches the list being filled
// through this pointer, which is set only while installed() enumerates.
static std::vector<unsigned>* enumerated;

static BOOL CALLBACK add_page(LPSTR id) {
    enumerated->push_back(parse_code_page_id(id));
    return TRUE;
}

std::vector<unsigned> installed() {
    std::vector<unsigned> pages;
    enumerated = &pages;
    EnumSystemCodePagesA(add_page, CP_INSTALLED);
    enumerated = nullptr;
    return pages;
}

std::size_t from_unicode(unsigned page, const std::wstring& wide, char* out, std::size_t out_size) {
    // A character with no mapping in the page sets used_default. This is reported as 0, so the
    // converter moves on to its next page.
    BOOL used_default = FALSE;
    int count = WideCharToMultiByte(page, 0, wide.data(), int(wide.size()), out, int(out_size), nullptr,
                                    &used_default);
    return count > 0 && !used_default ? std::size_t(count) : 0;
}

std::size_t to_unicode(unsigned page, const std::string& narrow, wchar_t* out, std::size_t out_size) {
    int count = MultiByteToWideChar(page, 0, narrow.data(), int(narrow.size()), out, int(out_size));
    return count > 0 ? std::size_t(count) : 0;
}

std::string to_system(const std::wstring& wide) {
    if (wide.empty())
        return {};
    // With no output buffer the call returns the byte count needed. The second call fills a string
    // of exactly that size, and a failed sizing yields an empty string.
    const int count = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(count > 0 ? std::size_t(count) : 0, '\0');
    if (count > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), narrow.data(), count, nullptr, nullptr);
    return narrow;
}

std::wstring from_system(const std::string& narrow) {
    if (narrow.empty())
        return {};
    const int count = MultiByteToWideChar(CP_ACP, 0, narrow.data(), int(narrow.size()), nullptr, 0);
    std::wstring wide(count > 0 ? std::size_t(count) : 0, L'\0');
    if (count > 0)
        MultiByteToWideChar(CP_ACP, 0, narrow.data(), int(narrow.size()), wide.data(), count);
    return wide;
}

}  // namespace any::system_code_page
