// The process-wide code-page converter behind any::string, and the seam to
// the system's conversion functions (code_page_win32.cpp on Windows, a
// CP437 + CP1252 stand-in in code_page_posix.cpp on the host).
#pragma once

#include <string>
#include <vector>

namespace any {

class code_page_converter {
public:
    // Created at the first conversion, never destroyed.
    static code_page_converter& instance();

    // OEM page first, then every installed page in system order; the first
    // page that needs no default character wins.
    bool from_unicode(const std::wstring& wide, std::string& narrow) const;
    // OEM page only; no fallback in this direction.
    bool to_unicode(const std::string& narrow, std::wstring& wide) const;

    unsigned code_page() const { return page_; }
    const std::vector<unsigned>& installed() const { return installed_; }

private:
    code_page_converter();
    unsigned page_;
    std::vector<unsigned> installed_;
};

// A code-page identifier as the system reports it: characters are taken while
// they are ASCII letters or digits, letters counting as digits 10 to 35.
unsigned parse_code_page_id(const char* text);

namespace system_code_page {
unsigned oem();
std::vector<unsigned> installed();
// Bytes written to out (at most out_size), or 0 when the call fails or had to
// use a default character.
std::size_t from_unicode(unsigned page, const std::wstring& wide, char* out, std::size_t out_size);
// Code units written to out, or 0 on failure.
std::size_t to_unicode(unsigned page, const std::string& narrow, wchar_t* out, std::size_t out_size);

// The system's own narrow text: the ANSI page on Windows (what its narrow
// functions, message boxes and settings texts use), UTF-8 on the host (its
// file names and terminals). Characters the page lacks become its default
// character.
std::string to_system(const std::wstring& wide);
std::wstring from_system(const std::string& narrow);
}  // namespace system_code_page

}  // namespace any
