/*
 * Derives the names a SEA is saved under and picks the stub for an archive. exists and is_file
 * share one helper that turns the UTF-8 path into wide text for the file layer. unique_name probes
 * with exists and uses name_start to keep a folder's dot out of the extension. sea_name and
 * stub_for work on the text alone.
 */
#include "assembly/names.h"

#include "foundation/any/ascii.h"
#include "foundation/any/string.h"
#include "foundation/yo/system_file.h"

namespace assembly {

namespace {

// The file layer takes wide text; an empty name is no file.
bool attributes(const std::string& path, bool& directory) {
    return !path.empty() && yo::system_file::attributes(any::string::from_utf8(path).wide().c_str(), directory);
}

}  // namespace

std::size_t name_start(const std::string& path) {
    // Either separator counts: for C:\a/b.zip the last one is at 4, so the name starts at 5.
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? 0 : slash + 1;
}

bool exists(const std::string& path) {
    bool directory = false;
    return attributes(path, directory);
}

bool is_file(const std::string& path) {
    bool directory = false;
    return attributes(path, directory) && !directory;
}

std::string unique_name(const std::string& path) {
    if (!exists(path))
        return path;
    std::string base = path, extension;
    // Example: an existing C:\docs\a.zip gives C:\docs\a_1.zip, while C:\v.2\readme gives
    // C:\v.2\readme_1 because its only dot lies before the name.
    const std::size_t dot = path.rfind('.');
    // Only a dot in the file name itself starts an extension: a dotted
    // folder name must not receive the number.
    if (dot != std::string::npos && dot >= name_start(path) && path.size() - dot - 1 <= 7) {
        base = path.substr(0, dot);
        extension = path.substr(dot);
    }
    for (int number = 1;; ++number) {
        std::string candidate = base + "_" + std::to_string(number) + extension;
        if (!exists(candidate))
            return candidate;
    }
}

std::string sea_name(const std::string& target) {
    // Only the dot's place is checked: data.zip gives data.exe, and data.7z gives data.7z.exe.
    std::string name = target;
    if (name.size() >= 4 && name[name.size() - 4] == '.')
        name.resize(name.size() - 4);
    return name + ".exe";
}

const stub_kind* stub_for(const std::string& archive) {
    static constexpr stub_kind zip{"ZIP", "wendlock_zip.exe"}, qvx5{"QVX5", "wendlock_qvx5.exe"};
    const std::string extension = UpperExtension(archive);
    if (extension == ".QVX")
        return &qvx5;
    if (extension == ".ZIP")
        return &zip;
    return nullptr;
}

}  // namespace assembly
