#include "builder/sea/names.h"

#include "builder/framework/files.h"

std::size_t NameStart(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string MakeUniqueName(const std::string& path) {
    if (!Exists(path))
        return path;
    std::string base = path, extension;
    const std::size_t dot = path.rfind('.');
    // Only a dot in the file name itself starts an extension: a dotted
    // folder name must not receive the number.
    if (dot != std::string::npos && dot >= NameStart(path) && path.size() - dot - 1 <= 7) {
        base = path.substr(0, dot);
        extension = path.substr(dot);
    }
    for (int number = 1;; ++number) {
        std::string candidate = base + "_" + std::to_string(number) + extension;
        if (!Exists(candidate))
            return candidate;
    }
}

std::string SeaName(const std::string& target) {
    std::string name = target;
    if (name.size() >= 4 && name[name.size() - 4] == '.')
        name.resize(name.size() - 4);
    return name + ".exe";
}
