// The file names a SEA is given, and which stub an archive takes. Paths are
// UTF-8 and may use "\" or "/".
#pragma once

#include <cstddef>
#include <string>

namespace assembly {

// Where the file name begins: after the last "\" or "/", else 0.
std::size_t name_start(const std::string& path);
// While path names an existing file or folder, numbers it: name_1.ext,
// name_2.ext and so on. The extension is the file name's part from its last
// "." when that part is at most seven characters after the dot.
std::string unique_name(const std::string& path);
// The target name of a SEA: a three-letter extension is cut, ".exe" added.
std::string sea_name(const std::string& target);
// True when a file or folder has this name; never for an empty path.
bool exists(const std::string& path);
bool is_file(const std::string& path);

// The stub an archive takes, by its extension (.ZIP or .QVX, any letter
// case): its type name ("ZIP", "QVX5"), which is also the builder's resource
// type, and the stub program's file name. Null for any other extension.
struct stub_kind {
    const char* type;
    const char* program;
};
const stub_kind* stub_for(const std::string& archive);

}  // namespace assembly
