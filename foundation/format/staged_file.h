// Where a reader writes an entry's bytes: a temporary file beside the
// target, which takes the target's place (replacing an older file) only
// when the entry's data checked out. A file whose data fail is removed, so
// the recipient keeps the old file or has none, never a damaged one under
// the real name.
#pragma once

#include "foundation/yo/item.h"

namespace format {

class staged_file {
public:
    // Creates the temporary file in the target's folder (which must exist),
    // open for writing. Its name is ".~" + four decimal digits + ".tmp":
    // short, so a target whose name is near the system's limit still has a
    // sibling. With keep_broken the bytes written so far go to the target
    // even when the data failed (seatool --keep-broken).
    staged_file(const yo::path& target, bool keep_broken);
    // Removes the temporary file unless it was put in place.
    ~staged_file();
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;

    yo::fork& data() { return temporary_.data(); }
    // Closes the file and moves it onto the target.
    void put_in_place();

private:
    yo::path target_;
    yo::file temporary_;
    bool keep_broken_;
    bool placed_ = false;
};

}  // namespace format
