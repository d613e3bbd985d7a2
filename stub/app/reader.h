// The seam between the stub application and its archive reader: the only
// difference between the ZIP and the QVX5 stub is which reader this makes.
// Each stub program links exactly one implementation (stub/readers/).
#pragma once

#include <memory>

#include "foundation/format/archive.h"
#include "foundation/yo/item.h"

namespace wendlock::self {

// A reader over the SEA file, whose data fork is open for reading.
std::unique_ptr<format::archive> make_reader(yo::file& sea);

}  // namespace wendlock::self
