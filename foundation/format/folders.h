// The one function that creates missing folders: used by the readers for an
// entry's parent folders and by the stub for the destination it settles.
#pragma once

#include <vector>

#include "foundation/yo/path.h"

namespace format {

// Creates the folder `target` and every missing parent, from the outside in.
// Empty last components (a trailing separator) are ignored. Each folder made
// is appended to `created` when given (outermost first), so a caller can
// remove them again. Raises yo::exception when a level cannot be created;
// the levels made before stay listed.
void create_directories(const yo::path& target, std::vector<yo::path>* created = nullptr);

}  // namespace format
