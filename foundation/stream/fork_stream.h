// Streams over an open yo::fork (not owned; whoever opened the fork closes
// it). Several streams may be open on one fork; they share its single file
// position. Both read and write straight through to the fork, so wrap them
// in stream::buffered_input / stream::buffered_output for small operations.
#pragma once

#include "foundation/stream/input.h"
#include "foundation/stream/output.h"
#include "foundation/stream/random.h"
#include "foundation/yo/fork.h"

namespace stream {

class fork_input : public input, public random {
public:
    explicit fork_input(yo::fork& fork) : fork_(&fork) {}

    std::uint64_t size() override { return fork_->size(); }
    // Given-back bytes are not buffered: the fork's position moves back over
    // them, as the file still holds them.
    void unread(const void* buffer, std::uint32_t count) override;
    void unget(std::uint8_t byte) override;
    void seek(std::uint64_t position) override;

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override;
    int raw_get() override;
    std::uint64_t raw_position() override { return fork_->position(); }

private:
    yo::fork* fork_;
};

class fork_output : public output, public random {
public:
    explicit fork_output(yo::fork& fork) : fork_(&fork) {}

    using output::put;
    using output::write;
    void write(const void* buffer, std::uint32_t count) override { fork_->write(buffer, count); }
    void put(std::uint8_t byte) override { fork_->write(&byte, 1); }
    void put(std::uint8_t byte, std::uint64_t count) override;
    std::uint64_t position() override { return fork_->position(); }
    std::uint64_t size() override { return fork_->size(); }
    void resize(std::uint64_t new_size) override { fork_->resize(new_size); }
    void seek(std::uint64_t position) override { fork_->set_position(position); }

private:
    yo::fork* fork_;
};

}  // namespace stream
