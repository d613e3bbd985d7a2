/*
 * Decides whether an entry name keeps its target below the destination, refuses a name that fails
 * that test or whose target is too long, and builds the target path. is_safe_entry_name looks at
 * each component and at each backslash-separated piece inside it. check_entry_name and
 * check_target_path both raise through refuse_entry_name. target_path falls back to the archive's
 * stem for a nameless entry.
 */
#include "foundation/format/entry_names.h"

#include <cstdint>
#include <string_view>

#include "foundation/un/exception.h"

namespace format {

namespace {

// A component Windows would resolve to the parent folder: ".." and the
// variants it trims to that (dots and trailing blanks).
bool is_parent_reference(std::wstring_view piece) {
    std::size_t dots = 0;
    for (wchar_t c : piece) {
        if (c == L'.')
            ++dots;
        else if (c != L' ')
            return false;
    }
    // Only dots and blanks get this far, so two dots suffice: "..  " gives true, while "." or " "
    // gives false.
    return dots >= 2;
}

}  // namespace

bool is_safe_entry_name(const yo::path& name) {
    const auto& components = name.components();
    if (!components.empty() && components.front().empty() && components.size() > 1)
        return false;  // "/..." is absolute
    for (const any::string& component : components) {
        const std::wstring& text = component.wide();
        // The two-unit view puts the NUL into the searched set; a plain L":\0" literal would stop
        // at the colon.
        if (text.find_first_of(std::wstring_view(L":\0", 2)) != std::wstring::npos)
            return false;
        // Backslashes are separators to Windows: check each piece.
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find(L'\\', start);
            const std::wstring_view piece(text.data() + start, (end == std::wstring::npos ? text.size() : end) - start);
            // A backslash as the first character of the first component (start 0, end 0) makes the
            // name absolute, like "\x".
            if (is_parent_reference(piece) || yo::is_device_name(piece) ||
                (start == 0 && end == 0 && &component == &components.front()))
                return false;
            if (end == std::wstring::npos)
                break;
            start = end + 1;
        }
    }
    return true;
}

void refuse_entry_name(const std::string& raw_name, const char* where) {
    throw format::exception("unsafe entry name \"" + raw_name + "\"", where);
}

void check_entry_name(const yo::path& name, const std::string& raw_name, const char* where) {
    if (!is_safe_entry_name(name))
        refuse_entry_name(raw_name, where);
}

void check_target_path(const yo::path& target, const std::string& raw_name, const char* where) {
    constexpr std::size_t longest_path = 32767;  // UTF-16 units: the system's counted strings end there
    const auto& components = target.components();
    // One separator sits between each pair, so three components add two units before their own
    // lengths.
    std::size_t units = components.empty() ? 0 : components.size() - 1;  // the separators
    for (const any::string& component : components) {
        units += component.size();
        if constexpr (sizeof(wchar_t) > 2) {
            // A wide character beyond the basic plane is two UTF-16 units.
            for (wchar_t c : component.wide())
                units += std::uint32_t(c) > 0xFFFF;
        }
    }
    if (units > longest_path)
        refuse_entry_name(raw_name, where);
}

yo::path target_path(const yo::path& destination, const yo::path& name, const yo::path& archive_name) {
    yo::path target = destination;
    const auto& components = name.components();
    // For example, the name "-" in the archive "data.zip" gives destination/data.
    if (components.empty() || (components.size() == 1 && components.front().wide() == L"-")) {
        const any::string stem = archive_name.stem();
        target.append(stem.empty() ? any::string(L"unnamed") : stem);
        return target;
    }
    for (const any::string& component : components)
        target.append(component);
    return target;
}

}  // namespace format
