// The one function that creates missing folders: used by the readers for an
// entry's parent folders and by the stub for the destination it settles.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/yo/path.h"

namespace format {

// Creates the folder `target` and every missing parent, from the outside in.
// Empty last components (a trailing separator) are ignored. Each folder made
// is appended to `created` when given (outermost first), so a caller can
// remove them again. Raises yo::exception when a level cannot be created;
// the levels made before stay listed.
void create_directories(const yo::path& target, std::vector<yo::path>* created = nullptr);

// The same for an archive entry's folder (its own, or its file's parent)
// below a destination of `destination_size` components. Below the
// destination no level that was there before and is a symbolic link or a
// junction is followed (anyone who can write to the destination can place
// one that leads elsewhere): the entry is refused (refuse_entry_name,
// entry_names.h). A folder this run made is known to be none. The
// destination itself may be a link: the creator or the recipient chose it.
void create_entry_folders(const yo::path& target, std::size_t destination_size, const std::string& shown_name,
                          const char* where);

}  // namespace format
