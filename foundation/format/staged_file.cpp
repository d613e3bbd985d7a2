#include "foundation/format/staged_file.h"

#include "foundation/un/exception.h"
#include "foundation/yo/system_error.h"

namespace format {

namespace {

// Names already taken in a folder are passed over; ten thousand of them
// in one folder would be another program's doing, and the last name tried
// is then created whatever it finds, so its error is the one reported
// (for the target).
constexpr unsigned name_tries = 10000;
unsigned next_number = 0;

yo::path free_name(const yo::path& target) {
    for (unsigned tries = 1;; ++tries) {
        std::wstring name = L".~0000.tmp";
        for (unsigned i = 5, number = next_number++; i > 1; --i, number /= 10)
            name[i] = wchar_t(L'0' + number % 10);
        yo::path path = target.parent();
        path.append(any::string(std::move(name)));
        if (tries == name_tries || !yo::item(path).exists())
            return path;
    }
}

}  // namespace

staged_file::staged_file(const yo::path& target, bool keep_broken) : target_(target), keep_broken_(keep_broken) {
    if (file_.emplace(target).data().create_new())
        return;
    // Only a name already taken means a file to stage beside; any other
    // refusal (no such folder, access denied) is the target's own.
    if (!yo::last_system_error().exists)
        yo::throw_last_error(target, "cannot create", "yo::fork");
    // The temporary name is ours, not the recipient's: a failure names the
    // file they asked for.
    if (!file_.emplace(free_name(target)).data().create_new())
        yo::throw_last_error(target, "cannot create", "yo::fork");
    staged_ = true;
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
    file_->remove(false);
}

void staged_file::put_in_place() {
    if (staged_)
        file_->move_onto(target_);
    else
        file_->data().close(true);
    placed_ = true;
}

}  // namespace format
