// yo::path: a path as a list of name components with its own separator set.
// File-system paths split at "\/" and join with "\"; archive entry names use
// "/" alone. Empty components are kept: a trailing separator leaves an empty
// last component, which is how folder entries are recognised, and leading
// ones are the root: "\\server\share\x" (UNC), "\x" (root-relative) and
// "/x" (host-absolute) split into empty components first and join back to
// the same text. A drive ("C:") is an ordinary first component.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "foundation/any/string.h"

namespace yo {

inline const wchar_t* const file_separators = L"\\/";

class path {
public:
    path() : separators_(file_separators) {}
    path(const any::string& text, std::wstring separators = file_separators)
        : separators_(std::move(separators)) {
        split(text);
    }

    void split(const any::string& text);
    any::string join() const;

    path parent() const;
    any::string stem() const;
    any::string extension() const;

    void append(const any::string& component) { components_.push_back(component); }
    void remove_last() {
        if (!components_.empty())
            components_.pop_back();
    }
    std::size_t size() const { return components_.size(); }
    bool empty() const { return components_.empty(); }
    const any::string& last() const { return components_.back(); }
    const std::vector<any::string>& components() const { return components_; }
    const std::wstring& separators() const { return separators_; }

    void reset() {
        separators_ = file_separators;
        components_.clear();
    }

private:
    std::wstring separators_;  // the first one joins
    std::vector<any::string> components_;
};

// A component Windows opens as a device rather than a file in its folder:
// CON, PRN, AUX, NUL, COM0-9, LPT0-9 and COM or LPT with a superscript 1, 2
// or 3 (also with an extension or trailing blanks), CONIN$ and CONOUT$.
bool is_device_name(std::wstring_view component);

// Raises yo::exception for the thread's last system error, naming the path,
// the code and the system's text; a broken pipe is an orderly end of data and
// raises nothing.
void throw_last_error(const path& where_path, const char* what, const char* where);

}  // namespace yo
