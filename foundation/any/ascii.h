// ASCII-only letter case: switches, location tokens and file extensions are
// ASCII, so a code page's own letters (0xC9 and 0xE9 in page 1252) must not fold.
// Header only and free of system calls: the builder, the stubs and the
// settings library (on the host too) use the same rules.
#pragma once

#include <string>
#include <string_view>

inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
inline std::string AsciiUpper(std::string text) {
    for (char& c : text)
        c = AsciiUpper(c);
    return text;
}

// True when text begins with prefix, ignoring the case of ASCII letters.
inline bool StartsWithAsciiNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiUpper(text[i]) != AsciiUpper(prefix[i]))
            return false;
    return true;
}

// True when path lies in folder or is folder itself: folder is a prefix
// (ASCII case ignored) that ends at a whole component, so "C:\\DesktopOld"
// is not in "C:\\Desktop".
inline bool StartsWithFolder(std::string_view path, std::string_view folder) {
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    return !folder.empty() && StartsWithAsciiNoCase(path, folder) &&
           (path.size() == folder.size() || slash(path[folder.size()]) || slash(folder.back()));
}

inline bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithAsciiNoCase(a, b);
}

// The text from the last "." on, upper-cased (ASCII); empty without a dot.
inline std::string UpperExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return AsciiUpper(std::string(dot == std::string_view::npos ? std::string_view() : path.substr(dot)));
}
