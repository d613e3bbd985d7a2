// Small text rules the builder applies in several places: ASCII-only case
// folding (switches, tokens and extensions are ASCII, so the code page's own
// letters must not take part) and a path's extension.
#pragma once

#include <string>

inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// True when text begins with prefix, ignoring the case of ASCII letters.
inline bool StartsWithAsciiNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiUpper(text[i]) != AsciiUpper(prefix[i]))
            return false;
    return true;
}

inline bool EqualsAsciiNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && StartsWithAsciiNoCase(a, b);
}

// The text from the last "." on, upper-cased (ASCII); empty without a dot.
inline std::string UpperExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    for (char& c : extension)
        c = AsciiUpper(c);
    return extension;
}
