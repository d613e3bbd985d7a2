// Items, directories and files, and the two process-wide objects.
#include "foundation/yo/item.h"

#include "foundation/un/exception.h"
#include "foundation/yo/system_file.h"

namespace yo {

namespace sys = system_file;

const yo::path empty_path;
directory current_directory{yo::path(any::string(L"."))};

namespace {

std::string narrow(const yo::path& where) { return where.join().narrow(); }

bool path_exists(const yo::path& where) {
    bool is_dir;
    return sys::attributes(narrow(where).c_str(), is_dir);
}

const time* given(const std::optional<time>& t) { return t ? &*t : nullptr; }

}  // namespace

bool item::exists() { return path_exists(path_); }

void item::create(bool) { throw yo::exception("cannot be created generically", "yo::item"); }

void item::remove(bool report) {
    if (is_directory())
        directory(path_).remove(report);
    else
        file(path_).data().remove(false);
}

bool item::is_directory() const {
    bool is_dir = false;
    return sys::attributes(narrow(path_).c_str(), is_dir) && is_dir;
}

bool item::set_times(std::optional<time> creation, std::optional<time> last_write,
                     std::optional<time> last_access) const {
    return sys::set_times(narrow(path_).c_str(), given(creation), given(last_write), given(last_access));
}

void directory::create(bool) {
    if (path().empty() || exists())
        return;
    std::string text = narrow(path());
    if (!sys::create_directory(text.c_str()))
        throw yo::exception("cannot create " + text, "yo::directory");
}

void directory::remove(bool report) {
    std::string text = narrow(path());
    if (!sys::remove_directory(text.c_str()) && report)
        throw yo::exception("cannot delete " + text, "yo::directory");
}

bool file::exists() {
    return path_exists(data_.path()) || path_exists(info_.path()) || path_exists(resource_.path());
}

void file::create(bool overwrite) { data_.create(overwrite); }

void file::remove(bool) { data_.remove(false); }

}  // namespace yo
