// The file-system questions the builder asks of a path, and the places it
// gets from the system. Paths are UTF-8 (builder/framework/wide_text.h) and
// reach the system through its wide-character functions, so any name works.
#pragma once

#include <string>

// A file or folder of this name exists; never for an empty path.
bool Exists(const std::string& path);
// An existing file, not a folder.
bool IsFile(const std::string& path);
// An existing folder.
bool IsFolder(const std::string& path);
// Removes a file; false when it could not be removed (the system's error
// stays the last error).
bool RemoveFile(const std::string& path);

// The system's text for an error code, without its trailing line break.
std::string SystemMessage(unsigned long error);

// The builder's UTF-8 forms of the folders ui/ gives to the builder and the
// stubs alike (ui/shell_folder.h, ui/temp_name.h).
// A shell folder of the creator's (CSIDL number): desktop, application
// data; empty when the system names none.
std::string ShellFolder(int csidl);
// A temporary name: the temporary folder, prefix and the last four digits of
// the tick count; empty when the system names no temporary folder.
std::string TempName(const char* prefix);
