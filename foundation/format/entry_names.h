// Where an archive entry lands, for every reader: the name-safety rule that
// keeps every entry under the destination, and the target path built from
// the destination and the entry's name.
#pragma once

#include <string>

#include "foundation/yo/path.h"

namespace format {

// False for a name that could leave the destination or reach something that
// is not a file below it: an absolute name ("/..." or "\..."), a ".."
// component (also the variants Windows trims to it, and with "\" inside a
// component), a ":" anywhere (a drive or a stream), a NUL character (the
// system would end the name there, so "..<NUL>x" would mean ".."), or a
// Windows device name (CON, NUL, COM1...; also with an extension or trailing
// blanks).
bool is_safe_entry_name(const yo::path& name);

// Raises format::exception "unsafe entry name "<raw_name>"" with the
// reader's `where`: the one refusal of an entry that would not stay a file
// or folder below the destination.
[[noreturn]] void refuse_entry_name(const std::string& raw_name, const char* where);

// Refuses the entry (above) when is_safe_entry_name says no.
void check_entry_name(const yo::path& name, const std::string& raw_name, const char* where);

// Refuses the entry (above) when the target is longer than the system takes a path
// (32767 UTF-16 units): nothing could be made there, and a run should not
// try level by level.
void check_target_path(const yo::path& target, const std::string& raw_name, const char* where);

// The destination followed by the name's components. A name with no
// components, or the single component "-" (a stream written from standard
// input), takes the archive file's stem, or "unnamed" when it has none.
yo::path target_path(const yo::path& destination, const yo::path& name, const yo::path& archive_name);

}  // namespace format
