// The file-system questions the builder asks of a path, by its attributes.
#pragma once

#include <string>

// A file or folder of this name exists; never for an empty path.
bool Exists(const std::string& path);
// An existing file, not a folder.
bool IsFile(const std::string& path);
// An existing folder.
bool IsFolder(const std::string& path);
// The system's text for an error code, without its trailing line break.
std::string SystemMessage(unsigned long error);
