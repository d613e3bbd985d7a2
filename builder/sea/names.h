// The file names Create gives a SEA.
#pragma once

#include <string>

// Where the file name begins: after the last "\" or "/", else 0.
std::size_t NameStart(const std::string& path);
// While path names an existing file or folder, numbers it: name_1.ext,
// name_2.ext and so on. The extension is the file name's part from its last
// "." when that part is at most seven characters after the dot.
std::string MakeUniqueName(const std::string& path);
// The target name of a SEA: a three-letter extension is cut, ".exe" added.
std::string SeaName(const std::string& target);
