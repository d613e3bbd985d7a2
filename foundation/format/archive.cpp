/*
 * Shared reader behaviour: naming entries in errors, refusing creation, and testing as an
 * extraction with the testing flag set.
 */
#include "foundation/format/archive.h"

#include <string_view>

#include "foundation/un/exception.h"

namespace format {

void name_entry(un::exception& error, const std::string& name) {
    const std::string_view what = error.what();
    const std::size_t at = what.find(name);
    // A message that shows the name right after a quote, as in cannot open "a.txt", already names
    // the entry.
    const bool quoted = at != std::string_view::npos && at > 0 && what[at - 1] == '"';
    if (!quoted && error.where().rfind("yo::", 0) != 0)
        error.name(name);
}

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
        // The flag is cleared before rethrowing, so a later extraction is not run as a test.
        testing_ = false;
        throw;
    }
    testing_ = false;
}

}  // namespace format
