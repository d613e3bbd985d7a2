// any::string: the library's Unicode text. The wide (UTF-16 on Windows) text
// is the value. Narrow forms are produced anew on every request: through the
// OEM code page (narrow(): ZIP names without a Unicode marking), as the
// system's own narrow text (system(): the ANSI page on Windows, UTF-8 on the
// host; for messages and paths that come from the system), and as UTF-8.
// Files are opened with the wide text itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace any {

class string {
public:
    string() = default;
    string(std::wstring wide) : wide_(std::move(wide)) {}
    string(const wchar_t* wide) : wide_(wide) {}
    // Narrow text is converted through the OEM code page; raises
    // any::exception "cannot convert to Unicode" when that fails.
    string(const char* narrow) : string(std::string(narrow)) {}
    string(const std::string& narrow);

    const std::wstring& wide() const { return wide_; }
    std::wstring& wide() { return wide_; }

    // The narrow form; raises any::exception "cannot convert from Unicode"
    // when no installed code page represents the text. The reference and the
    // pointer stay valid until the next conversion or the string's end.
    const std::string& narrow() const;
    const char* c_str() const { return narrow().c_str(); }

    // The system's own narrow text (see the top); never raises: characters
    // the page lacks become its default character.
    static string from_system(const std::string& narrow);
    std::string system() const;
    // UTF-8; ill-formed input becomes U+FFFD.
    static string from_utf8(std::string_view bytes);
    std::string utf8() const;

    bool empty() const { return wide_.empty(); }
    std::size_t size() const { return wide_.size(); }

    friend bool operator==(const string& a, const string& b) { return a.wide_ == b.wide_; }

private:
    std::wstring wide_;
    mutable std::string narrow_;
};

// Number to text in any base from 2 to 36 (lower-case digits above 9),
// padded with leading zeros to at least min_digits digits.
std::string format_number(std::uint64_t value, unsigned base = 10, unsigned min_digits = 1);

}  // namespace any
