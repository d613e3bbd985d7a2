// Conversions between the builder's UTF-8 text, the system's UTF-16 and the
// ANSI page, all through the system's own conversion functions.
#include "builder/framework/wide_text.h"

#include "foundation/yo/win32/system_path.h"

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string Utf8(const wchar_t* wide) { return wide ? Utf8(std::wstring(wide)) : std::string(); }

std::wstring SystemPath(const std::string& utf8) {
    const std::wstring wide = Wide(utf8);
    const yo::system_path path(wide.c_str());
    return path.refused() ? std::wstring() : std::wstring(path.c_str());
}

std::optional<std::string> AnsiText(const std::string& utf8, UINT page) {
    const std::wstring wide = Wide(utf8);
    if (wide.empty())
        return std::string();
    BOOL lost = FALSE;
    const int length =
        WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), nullptr, 0, nullptr, &lost);
    // No length for text that has some: the conversion failed (a page that
    // takes neither the flag nor the loss report, such as UTF-8 on
    // Windows), which an empty title must not hide.
    if (length <= 0)
        return std::nullopt;
    std::string ansi(std::size_t(length), '\0');
    if (WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), ansi.data(), length, nullptr,
                            &lost) != length ||
        lost)
        return std::nullopt;
    return ansi;
}

std::string AnsiToUtf8(const std::string& ansi) {
    if (ansi.empty())
        return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), length);
    return Utf8(wide);
}

std::string WindowTextUtf8(HWND window) {
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return Utf8(text);
}

void SetWindowTextUtf8(HWND window, const std::string& utf8) { SetWindowTextW(window, Wide(utf8).c_str()); }

int ShowMessage(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    return MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), type);
}
