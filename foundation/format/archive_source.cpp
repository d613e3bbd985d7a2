/*
 * Runs a reader's walk with input() and seeker() valid, opening a fork_input over a file source's
 * data fork for that walk only.
 */
#include "foundation/format/archive_source.h"

#include "foundation/stream/fork_stream.h"

namespace format {

void archive_source::use(const std::function<void()>& walk) {
    if (file_ == nullptr) {
        walk();
        return;
    }
    stream::fork_input in(file_->data());
    struct attach {
        archive_source& self;
        attach(archive_source& source, stream::fork_input& in) : self(source) {
            self.in_ = &in;
            self.seeker_ = &in;
        }
        // Runs even when walk throws, so neither pointer outlives the stream.
        ~attach() {
            self.in_ = nullptr;
            self.seeker_ = nullptr;
        }
    } attached(*this, in);
    walk();
}

}  // namespace format
