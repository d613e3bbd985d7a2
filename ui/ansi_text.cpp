/*
 * Converts wide text to the ANSI page in two calls: one measures the bytes, the second fills a
 * string of that size, and a zero count gives an empty string.
 */
#include "ui/ansi_text.h"

#include <windows.h>

std::string AnsiText(const std::wstring& text) {
    const int count = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(count > 0 ? std::size_t(count) : 0, '\0');
    if (count > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), narrow.data(), count, nullptr, nullptr);
    return narrow;
}
