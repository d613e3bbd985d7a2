/*
 * Turns path text into components and back, derives a path's parent, stem and extension, raises
 * yo::exception for the last system error, and recognises reserved device names. split cuts the
 * text at any of the path's separators, while join always puts back the first one, so text written
 * with either separator comes back in one form. throw_last_error builds its message from the path,
 * the system error code and the system's own text.
 */
#include "foundation/yo/path.h"

#include "foundation/un/exception.h"
#include "foundation/yo/system_error.h"

namespace yo {

void path::split(const any::string& text) {
    components_.clear();
    const std::wstring& wide = text.wide();
    if (wide.empty())
        return;
    std::size_t start = 0;
    for (std::size_t p = wide.find_first_of(separators_); p != std::wstring::npos;
         p = wide.find_first_of(separators_, start)) {
        components_.emplace_back(wide.substr(start, p - start));
        start = p + 1;
    }
    components_.emplace_back(wide.substr(start));
}

// Every pair of components has a separator between them, so leading empty
// components keep a path's root: ["", "x"] is "\x", ["", "", "server",
// "share"] is "\\server\share". A lone empty component is the root itself.
any::string path::join() const {
    if (components_.size() == 1 && components_.front().empty())
        return std::wstring(1, separators_.front());
    std::wstring text;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (i > 0)
            text += separators_.front();
        text += components_[i].wide();
    }
    return text;
}

path path::parent() const {
    path result;
    if (!components_.empty())
        result.components_.assign(components_.begin(), components_.end() - 1);
    return result;
}

any::string path::stem() const {
    if (components_.empty())
        return {};
    const std::wstring& name = components_.back().wide();
    // rfind takes the last dot: a.tar.gz has the stem a.tar and the extension .gz; a name without
    // a dot is all stem, with an empty extension.
    std::size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

any::string path::extension() const {
    if (components_.empty())
        return {};
    const std::wstring& name = components_.back().wide();
    std::size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

void throw_last_error(const path& where_path, const char* what, const char* where) {
    system_error error = last_system_error();
    // A broken pipe returns without raising, so the caller can treat it as the end of the data.
    if (error.broken_pipe)
        return;
    std::string text = error.text;
    // The system's text may end in a full stop and a line break; they are stripped because the
    // text sits inside the message: what, the quoted path, a semicolon, the code, then the text.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    std::string message = std::string(what) + " \"" + where_path.join().system() + "\"; " +
                          any::format_number(error.code) + " " + text;
    throw yo::exception(message, where);
}

bool is_device_name(std::wstring_view component) {
    // Only the part before the first dot counts, with trailing blanks dropped and ASCII letters
    // upper-cased: con.txt and "NUL " are device names, console is not.
    std::wstring base(component.substr(0, component.find(L'.')));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t& c : base)
        c = c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c;
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$")
        return true;
    // COM1, lpt9 and COM0 match; COM10 has five characters and does not.
    if (base.size() != 4 || !(base.starts_with(L"COM") || base.starts_with(L"LPT")))
        return false;
    // Every port number the system reserves: 0 to 9 and the superscript
    // digits of the Latin-1 range, which it reads as 1, 2 and 3.
    const wchar_t number = base[3];
    return (number >= L'0' && number <= L'9') || number == L'\u00B9' || number == L'\u00B2' || number == L'\u00B3';
}

}  // namespace yo
