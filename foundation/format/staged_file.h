// Where a reader writes an entry's bytes. A file the recipient has stays
// untouched until the entry's data checked out: the bytes go to a
// temporary file beside it, which then takes its place. A new file is
// written under its own name, since there is nothing to keep, which also
// spares the system a second name lookup per file (under Wine each miss
// is a trip through the folder). A file whose data fail is removed, so the
// recipient keeps the old file or has none, never a damaged one under the
// real name.
#pragma once

#include <optional>

#include "foundation/yo/item.h"

namespace format {

class staged_file {
public:
    // Creates the target if nothing has its name, else the temporary file
    // in the target's folder (which must exist), open for writing. Its name
    // is ".~" + four decimal digits + ".tmp": short, so a target whose name
    // is near the system's limit still has a sibling. A file that cannot be
    // created raises yo::exception naming the target, never the temporary
    // name. With keep_broken the bytes written so far stay under the
    // target's name even when the data failed (seatool --keep-broken).
    staged_file(const yo::path& target, bool keep_broken);
    // Removes what was written unless it was put in place.
    ~staged_file();
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;

    yo::fork& data() { return file_->data(); }
    // Closes the file and, when it was staged, moves it onto the target.
    void put_in_place();

private:
    yo::path target_;
    std::optional<yo::file> file_;
    bool staged_ = false;  // written under a temporary name
    bool keep_broken_;
    bool placed_ = false;
};

}  // namespace format
