// stream::buffered_input: reads its source in large blocks and serves small
// reads and get() from memory. Its buffer is also the direct view that
// peek() returns, so a decoder running over it touches bytes through a
// pointer and refills once per buffer. Large reads (at least half the
// buffer) go straight from the source into the caller's memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/stream/input_filters.h"

namespace stream {

class buffered_input : public input_filter {
public:
    buffered_input(input& source, std::uint32_t buffer_size);
    // Over memory the caller owns and keeps for the filter's lifetime (a
    // reader that decodes entry after entry allocates it once).
    buffered_input(input& source, std::span<std::uint8_t> storage);

    // Given-back bytes stay here, in front of what was read ahead (the
    // source's own push-back would put them behind it).
    void unread(const void* buffer, std::uint32_t count) override { input::unread(buffer, count); }
    void unget(std::uint8_t byte) override { input::unget(byte); }

    // Hands the bytes read ahead but not consumed back to the source, so
    // that whoever reads the source next continues right after what this
    // buffer's user consumed.
    void give_back();

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override;
    int raw_get() override;
    std::uint64_t raw_skip(std::uint64_t count) override;
    std::uint64_t raw_copy_to(output& target, std::uint64_t count) override;
    std::uint64_t raw_position() override { return end_position_ - (length_ - next_); }
    std::optional<block> raw_peek(std::uint32_t wanted) override;
    void raw_consume(std::uint32_t count) override { next_ += count; }

private:
    // Moves the unread tail to the front and fills the rest from the source;
    // returns the number of bytes added.
    std::uint32_t refill();

    std::unique_ptr<std::uint8_t[]> owned_;
    std::uint8_t* buffer_;
    std::uint32_t capacity_;
    std::uint32_t next_ = 0;    // first unread byte
    std::uint32_t length_ = 0;  // bytes held
    std::uint64_t end_position_;  // stream position just after the bytes held
};

}  // namespace stream
