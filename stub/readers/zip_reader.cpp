// wendlock_zip carries the ZIP reader.
#include "stub/app/reader.h"
#include "zip/format/zip/archive.h"

namespace wendlock::self {

std::unique_ptr<format::archive> make_reader(yo::file& sea) { return std::make_unique<format::zip::archive>(sea); }

}  // namespace wendlock::self
