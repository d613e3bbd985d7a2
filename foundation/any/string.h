// any::string: the library's Unicode text. The wide (UTF-16 on Windows) text
// is the value; the narrow form for the ANSI file functions and ZIP names is
// produced anew from it through the system's OEM code page on every request.
#pragma once

#include <cstdint>
#include <string>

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

    bool empty() const { return wide_.empty(); }
    std::size_t size() const { return wide_.size(); }

    friend bool operator==(const string& a, const string& b) { return a.wide_ == b.wide_; }

private:
    std::wstring wide_;
    mutable std::string narrow_;
    std::wstring spare_;  // carried with the value, read by nothing
};

// Number to text in any base from 2 to 36 (lower-case digits above 9),
// padded with leading zeros to at least min_digits digits.
std::string format_number(std::uint64_t value, unsigned base = 10, unsigned min_digits = 1);

}  // namespace any
