// Items, directories and files, and the two process-wide objects.
#include "foundation/yo/item.h"

#include "foundation/un/exception.h"
#include "foundation/yo/made_folders.h"
#include "foundation/yo/system_file.h"

namespace yo {

namespace sys = system_file;

const yo::path empty_path;
directory current_directory{yo::path(any::string(L"."))};

namespace {

// The path as the file calls take it (wide text), and as messages show it.
std::wstring native(const yo::path& where) { return where.join().wide(); }
std::string shown(const yo::path& where) { return where.join().system(); }

bool path_exists(const yo::path& where) {
    // The made-folders record answers first when it is sure; otherwise attributes that can be read
    // mean the path exists, as a file or a folder.
    if (const made_folders::state known = made_folders::lookup(where); known != made_folders::state::unknown)
        return known == made_folders::state::present;
    bool is_dir;
    return sys::attributes(native(where).c_str(), is_dir);
}

// An absent time becomes null, which leaves that time unchanged.
const time* given(const std::optional<time>& t) { return t ? &*t : nullptr; }

}  // namespace

bool item::exists() { return path_exists(path_); }

void item::create(bool) { throw yo::exception("cannot be created generically", "yo::item"); }

void item::remove(bool report) {
    // A directory goes through a temporary directory object; anything else is removed as a file's
    // data fork without reporting, so report applies to directories only.
    if (is_directory())
        directory(path_).remove(report);
    else
        file(path_).data().remove(false);
}

bool item::is_directory() const {
    bool is_dir = false;
    // A path whose attributes cannot be read, including a missing one, is not a directory.
    return sys::attributes(native(path_).c_str(), is_dir) && is_dir;
}

bool item::is_link() const { return sys::is_link(native(path_).c_str()); }

bool item::set_times(std::optional<time> creation, std::optional<time> last_write,
                     std::optional<time> last_access) const {
    return sys::set_times(native(path_).c_str(), given(creation), given(last_write), given(last_access));
}

std::optional<std::uint32_t> item::attributes() const {
    std::uint32_t found = 0;
    if (!sys::get_attributes(native(path_).c_str(), found))
        return std::nullopt;
    return found;
}

bool item::set_attributes(std::uint32_t attributes) const {
    return sys::set_attributes(native(path_).c_str(), attributes);
}

void directory::create(bool) {
    // An existing directory is not an error; exists() may answer from the made-folders record
    // without a system call.
    if (path().empty() || exists())
        return;
    // creating records the name in a known parent before the call; made, after success, marks the
    // new folder as known and empty, so lookups in it need no system call.
    made_folders::creating(path());
    if (!sys::create_directory(native(path()).c_str()))
        throw yo::exception("cannot create " + shown(path()), "yo::directory");
    made_folders::made(path());
}

bool directory::is_empty() const { return sys::is_empty_directory(native(path()).c_str()); }

void directory::remove(bool report) {
    // The whole record is forgotten before the call, even if the removal then fails.
    made_folders::removing(path());
    if (!sys::remove_directory(native(path()).c_str()) && report)
        throw yo::exception("cannot delete " + shown(path()), "yo::directory");
}

bool file::exists() {
    // Any one fork file is enough, so a leftover .info or .rsrc file alone makes the file exist.
    return path_exists(data_.path()) || path_exists(info_.path()) || path_exists(resource_.path());
}

void file::create(bool overwrite) { data_.create(overwrite); }

void file::remove(bool) { data_.remove(false); }

void file::move_onto(const yo::path& target) {
    // Closing with report true raises on a failed close before anything is moved.
    data_.close(true);
    made_folders::creating(target);
    if (!sys::move_replacing(native(data_.path()).c_str(), native(target).c_str()))
        throw_last_error(target, "cannot replace", "yo::file");
}

}  // namespace yo
