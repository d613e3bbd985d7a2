// Buffered input: small reads from memory, large ones straight through.
#include "foundation/stream/buffered_input.h"

#include <algorithm>
#include <cstring>

#include "foundation/stream/output.h"

namespace stream {

// The buffer holds at least one byte; end_position_ starts at the source's position because
// nothing is held yet.
buffered_input::buffered_input(input& source, std::uint32_t buffer_size)
    : input_filter(source),
      owned_(std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::uint32_t>(buffer_size, 1))),
      buffer_(owned_.get()),
      capacity_(std::max<std::uint32_t>(buffer_size, 1)),
      end_position_(source.position()) {}

buffered_input::buffered_input(input& source, std::span<std::uint8_t> storage)
    : input_filter(source),
      buffer_(storage.data()),
      capacity_(std::uint32_t(storage.size())),
      end_position_(source.position()) {}

// Example: with capacity 8, next_ 5 and length_ 8, three unread bytes move to the front, length_
// becomes 3, and up to five more are read; returns 0 when the source has ended.
std::uint32_t buffered_input::refill() {
    if (next_ > 0) {
        std::memmove(buffer_, buffer_ + next_, length_ - next_);
        length_ -= next_;
        next_ = 0;
    }
    std::uint32_t n = source().read(buffer_ + length_, capacity_ - length_);
    length_ += n;
    end_position_ += n;
    return n;
}

int buffered_input::raw_get() {
    if (next_ == length_ && refill() == 0)
        return end_of_data;
    return buffer_[next_++];
}

std::uint32_t buffered_input::raw_read(void* buffer, std::uint32_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // If anything is left after this copy, the buffer is now empty, so the direct read below keeps
    // end_position_ matching raw_position().
    std::uint32_t n = std::min(count, length_ - next_);
    std::memcpy(bytes, buffer_ + next_, n);
    next_ += n;
    std::uint32_t rest = count - n;
    if (rest == 0)
        return n;
    // With capacity 4096, a remaining 900 bytes take one refill and may come back short; 3000
    // bytes go straight into the caller's memory.
    if (rest < capacity_ / 2) {
        refill();
        std::uint32_t m = std::min(rest, length_ - next_);
        std::memcpy(bytes + n, buffer_ + next_, m);
        next_ += m;
        return n + m;
    }
    // Large requests skip the buffer: one copy less.
    std::uint32_t m = source().read(bytes + n, rest);
    end_position_ += m;
    return n + m;
}

std::uint64_t buffered_input::raw_skip(std::uint64_t count) {
    std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(count, length_ - next_));
    next_ += n;
    if (n == count)
        return n;
    std::uint64_t m = source().skip(count - n);
    end_position_ += m;
    return n + m;
}

std::uint64_t buffered_input::raw_copy_to(output& target, std::uint64_t count) {
    std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(count, length_ - next_));
    if (n > 0)
        target.write(buffer_ + next_, n);
    next_ += n;
    std::uint64_t m = 0;
    // An unknown count stays unknown for the source; the target is flushed here only when the
    // buffered bytes covered the whole request.
    if (n < count) {
        m = source().copy_to(target, count == unknown ? unknown : count - n);
        end_position_ += m;
    } else {
        target.flush();
    }
    return n + m;
}

std::optional<block> buffered_input::raw_peek(std::uint32_t wanted) {
    // Refills only when fewer bytes are buffered than asked (the request held to one through
    // capacity); the block may be shorter, and is empty at end of data.
    if (length_ - next_ < std::clamp<std::uint32_t>(wanted, 1, capacity_))
        refill();
    return block(buffer_ + next_, length_ - next_);
}

void buffered_input::give_back() {
    block pushed = pending_block();
    // Pushed-back bytes go first, then the unconsumed buffered ones, so the source gets them back
    // in reading order.
    std::vector<std::uint8_t> rest(pushed.begin(), pushed.end());
    rest.insert(rest.end(), buffer_ + next_, buffer_ + length_);
    drop_pending();
    // raw_position() is unchanged: end_position_ drops by exactly the bytes that leave the buffer.
    end_position_ -= length_ - next_;
    next_ = length_ = 0;
    if (!rest.empty())
        source().unread(rest.data(), std::uint32_t(rest.size()));
}

}  // namespace stream
