#include "foundation/format/archive.h"

#include "foundation/un/exception.h"

namespace format {

void archive::create(const std::vector<yo::item*>&) {
    throw format::exception("cannot create an archive from multiple items", "format::archive");
}

void archive::create(yo::item& item) { create(std::vector<yo::item*>{&item}); }

}  // namespace format
