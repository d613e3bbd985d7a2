// wendlock_qvx5 carries the QVX5 reader.
#include "qvx5/format/qvx5/archive.h"
#include "stub/app/reader.h"

namespace wendlock::self {

std::unique_ptr<format::archive> make_reader(yo::file& sea) { return std::make_unique<format::qvx5::archive>(sea); }

}  // namespace wendlock::self
