// UTF-8 to and from the wide text of any::string (UTF-16 on Windows, where
// characters beyond U+FFFF take a surrogate pair; UTF-32 on the host).
// Archive names are mostly UTF-8 today, and the host's file names are.
#pragma once

#include <string>
#include <string_view>

namespace any::utf8 {

// Strictly well-formed: no overlong forms, no surrogates, nothing beyond
// U+10FFFF, no truncated sequence.
bool is_valid(std::string_view bytes);

// Each ill-formed sequence becomes U+FFFD.
std::wstring decode(std::string_view bytes);

// Unpaired surrogates become U+FFFD.
std::string encode(std::wstring_view wide);

}  // namespace any::utf8
