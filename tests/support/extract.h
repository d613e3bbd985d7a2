// Runs a reader's extraction the way the tests of every reader do: the
// error it ends with, as the stub would show it, or "" when there is none.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/format/archive.h"
#include "foundation/un/exception.h"

namespace test_support {

inline std::string extraction_error(format::archive& reader, yo::directory& destination) {
    try {
        reader.extract_all(destination);
    } catch (const un::exception& e) {
        return e.message();
    }
    return "";
}

// The path as the standard library takes it, component by component (the
// file layer joins with "\\" in both builds).
inline std::filesystem::path native_path(const yo::path& path) {
    std::filesystem::path native;
    for (const any::string& component : path.components()) {
        const std::string utf8 = component.utf8();  // wide text would go through the C locale
        native /= std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    }
    return native;
}

// The names in a folder, sorted: what a recipient finds there.
inline std::vector<std::string> names_in(const yo::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(native_path(folder)))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace test_support
