#include "foundation/format/archive.h"

#include "foundation/un/exception.h"

namespace format {

void archive::create(const std::vector<yo::item*>&) {
    throw format::exception("cannot create an archive from multiple items", "format::archive");
}

void archive::create(yo::item& item) { create(std::vector<yo::item*>{&item}); }

void archive::test_all() {
    yo::directory nowhere(yo::empty_path);
    testing_ = true;
    try {
        extract_all(nowhere);
    } catch (...) {
        testing_ = false;
        throw;
    }
    testing_ = false;
}

}  // namespace format
