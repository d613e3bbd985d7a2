// Streams over forks: thin calls into yo::fork.
#include "foundation/stream/fork_stream.h"

#include "foundation/stream/blocks.h"

namespace stream {

std::uint32_t fork_input::raw_read(void* buffer, std::uint32_t count) {
    if (buffer == nullptr || count == 0)
        return 0;
    return fork_->read(buffer, count);
}

int fork_input::raw_get() {
    std::uint8_t byte;
    return fork_->read(&byte, 1) == 1 ? byte : end_of_data;
}

void fork_input::unread(const void* buffer, std::uint32_t count) {
    // Bytes lent by peek sit in the push-back buffer; the file position is
    // already past them, so they are given back the buffered way.
    if (pending() > 0) {
        input::unread(buffer, count);
        return;
    }
    fork_->set_position(fork_->position() - count);
}

void fork_input::unget(std::uint8_t byte) { unread(&byte, 1); }

void fork_input::seek(std::uint64_t position) {
    drop_pending();
    fork_->set_position(position);
}

void fork_output::put(std::uint8_t byte, std::uint64_t count) {
    blocks::put_run(byte, count, [this](const std::uint8_t* run, std::uint32_t n) { fork_->write(run, n); });
}

}  // namespace stream
