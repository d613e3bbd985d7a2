// Seam to the system's file calls: the Windows wide-character file functions
// in the win32 build (system_file_win32.cpp), so names carry every character
// an archive can hold, and POSIX calls with the same behaviour on UTF-8 names
// in the host build (system_file_posix.cpp). Every call that fails returns false
// (or invalid_handle) and leaves the system's last error set, which
// yo::throw_last_error turns into the message.
#pragma once

#include <cstdint>

#include "foundation/yo/time.h"

namespace yo::system_file {

// Whether the file system matches names without regard to letter case
// (Windows) or exactly as written (the host's).
extern const bool names_ignore_case;

using handle = std::intptr_t;
inline constexpr handle invalid_handle = -1;

enum class mode {
    read,           // existing file, others may read and write
    read_write,     // existing file, others may read
    create_new,     // fails when the file exists; no sharing
    create_always,  // creates or truncates; no sharing
};
enum class standard { input, output, error };

handle open(const wchar_t* path, mode how);
handle standard_handle(standard which);
bool close(handle h);
bool is_char_device(handle h);
bool read(handle h, void* buffer, std::uint32_t count, std::uint32_t& done);
bool write(handle h, const void* buffer, std::uint32_t count);
bool size(handle h, std::uint64_t& size);
bool position(handle h, std::uint64_t& position);
bool set_position(handle h, std::uint64_t position);
// Cuts or extends the file at the current position.
bool set_end(handle h);
bool flush(handle h);
bool remove_file(const wchar_t* path);
// Renames a file, replacing an existing file of the new name.
bool move_replacing(const wchar_t* from, const wchar_t* to);
// Renames a file only where no file or folder has the new name.
bool move_new(const wchar_t* from, const wchar_t* to);
// False when the path's attributes cannot be read.
bool attributes(const wchar_t* path, bool& directory);
// True when the path itself is a symbolic link, a junction or another
// reparse point that stands for a name elsewhere; never follows it.
bool is_link(const wchar_t* path);
// The Windows attribute bits of a file or folder (see yo::attribute); false
// when they cannot be read or set.
bool get_attributes(const wchar_t* path, std::uint32_t& attributes);
bool set_attributes(const wchar_t* path, std::uint32_t attributes);
bool create_directory(const wchar_t* path);
bool remove_directory(const wchar_t* path);
// True when the folder can be listed and holds nothing.
bool is_empty_directory(const wchar_t* path);
// Null times stay unchanged; false when the path cannot be opened or the
// times not set.
bool set_times(const wchar_t* path, const time* creation, const time* last_write, const time* last_access);
// The same on a file open for writing.
bool set_handle_times(handle h, const time* creation, const time* last_write, const time* last_access);
// The last error an operation on a closed handle reports.
void set_closed_handle_error();

}  // namespace yo::system_file
