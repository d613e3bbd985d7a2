#include "foundation/format/staged_file.h"

#include "foundation/un/exception.h"

namespace format {

namespace {

// Names already taken in a folder are passed over; ten thousand of them
// in one folder would be another program's doing, and the last name tried
// is then created whatever it finds, so its error is the one reported.
constexpr unsigned name_tries = 10000;
unsigned next_number = 0;

yo::path free_name(const yo::path& target) {
    for (unsigned tries = 1;; ++tries) {
        yo::path name = target.parent();
        name.append(any::string(".~" + any::format_number(next_number++ % 10000, 10, 4) + ".tmp"));
        if (tries == name_tries || !yo::item(name).exists())
            return name;
    }
}

}  // namespace

staged_file::staged_file(const yo::path& target, bool keep_broken)
    : target_(target), temporary_(free_name(target)), keep_broken_(keep_broken) {
    temporary_.create(false);
}

staged_file::~staged_file() {
    if (placed_)
        return;
    if (keep_broken_) {
        try {
            put_in_place();
            return;
        } catch (const un::exception&) {
        }
    }
    temporary_.remove(false);
}

void staged_file::put_in_place() {
    temporary_.move_onto(target_);
    placed_ = true;
}

}  // namespace format
