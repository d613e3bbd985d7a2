// The base behaviour of every input: the push-back buffer in front of the
// implementation's raw operations, and block versions of the bulk ones.
#include "foundation/stream/input.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/stream/blocks.h"
#include "foundation/stream/output.h"

namespace stream {

// Serves bytes from the push-back buffer and empties the vector once it is drained, so
// read_position_ is 0 whenever nothing is pending.
std::uint32_t input::take_pending(void* buffer, std::uint32_t count) {
    std::uint32_t n = std::min(count, pending());
    if (n == 0)
        return 0;
    std::memcpy(buffer, pushed_.data() + read_position_, n);
    read_position_ += n;
    if (read_position_ == pushed_.size()) {
        pushed_.clear();
        read_position_ = 0;
    }
    return n;
}

std::uint32_t input::read(void* buffer, std::uint32_t count) {
    std::uint32_t n = take_pending(buffer, count);
    // The raw read is reached only after every pending byte was taken; the result may still be
    // short.
    if (n < count)
        n += raw_read(static_cast<std::uint8_t*>(buffer) + n, count - n);
    return n;
}

int input::get() {
    if (pending() == 0)
        return raw_get();
    std::uint8_t byte;
    take_pending(&byte, 1);
    return byte;
}

void input::unread(const void* buffer, std::uint32_t count) {
    if (count == 0)
        return;
    // Room in front of read_position_ (bytes already taken) holds the new bytes in place: with 10
    // pushed and 6 taken, unreading 4 leaves read_position_ at 2.
    if (read_position_ >= count) {
        read_position_ -= count;
        std::memcpy(pushed_.data() + read_position_, buffer, count);
        return;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::vector<std::uint8_t> rebuilt(bytes, bytes + count);
    rebuilt.insert(rebuilt.end(), pushed_.begin() + read_position_, pushed_.end());
    pushed_ = std::move(rebuilt);
    read_position_ = 0;
    // Otherwise the buffer is rebuilt with the new bytes in front, and base_position_ becomes the
    // stream position of its first byte.
    base_position_ = raw_position() - pushed_.size();
}

void input::unget(std::uint8_t byte) { unread(&byte, 1); }

std::uint64_t input::skip(std::uint64_t count) {
    std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(count, pending()));
    consume(n);
    // Pending bytes are dropped first; only the rest reaches raw_skip.
    return n < count ? n + raw_skip(count - n) : n;
}

std::uint64_t input::copy_to(output& target, std::uint64_t count) {
    std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(count, pending()));
    if (n > 0) {
        target.write(pushed_.data() + read_position_, n);
        consume(n);
    }
    if (n == count)
        return n;
    // An unknown count still means everything left after the pending bytes.
    return n + raw_copy_to(target, count == unknown ? unknown : count - n);
}

std::uint64_t input::position() {
    // With bytes pending, base_position_ is where the push-back buffer starts, so adding
    // read_position_ gives the next byte's position.
    return pending() > 0 ? base_position_ + read_position_ : raw_position();
}

block input::peek(std::uint32_t wanted) {
    wanted = std::max<std::uint32_t>(wanted, 1);
    const std::uint32_t held = pending();
    // The implementation's own view is used only while nothing is pending, since pending bytes
    // must come before it.
    if (held == 0) {
        if (std::optional<block> own = raw_peek(wanted))
            return *own;
    } else if (held >= wanted) {
        return pending_block();
    }
    // No view of its own, or given-back bytes in front of it: top the
    // push-back buffer up with one raw_read and lend it. (The read goes into
    // the spare array with the push-back buffer set aside: a raw_read made of
    // get() calls must find it empty.)
    std::vector<std::uint8_t> kept(pushed_.begin() + read_position_, pushed_.end());
    drop_pending();
    spare_.resize(wanted - held);
    const std::uint32_t n = raw_read(spare_.data(), wanted - held);
    // Example: with 3 pending and 10 wanted, up to 7 more are read, and the lent block may be
    // shorter at end of data.
    kept.insert(kept.end(), spare_.begin(), spare_.begin() + n);
    spare_.clear();
    pushed_ = std::move(kept);
    base_position_ = raw_position() - pushed_.size();
    return pending_block();
}

void input::consume(std::uint32_t count) {
    if (count == 0)
        return;
    // With nothing pending, the count goes to the implementation's view; otherwise it is taken
    // from the push-back buffer alone.
    if (pending() == 0) {
        raw_consume(count);
        return;
    }
    read_position_ += count;
    if (read_position_ >= pushed_.size()) {
        pushed_.clear();
        read_position_ = 0;
    }
}

std::uint32_t input::raw_read(void* buffer, std::uint32_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t n = 0;
    // read() and peek() call this only once nothing is pending, so each get() here goes straight
    // to raw_get().
    for (int byte; n < count && (byte = get()) != end_of_data; ++n)
        bytes[n] = std::uint8_t(byte);
    return n;
}

// Having no view of its own makes peek() fall back to the push-back buffer.
std::optional<block> input::raw_peek(std::uint32_t) { return std::nullopt; }

std::uint64_t input::raw_skip(std::uint64_t count) {
    return blocks::pump(
        count, [this](std::uint8_t* buffer, std::uint32_t n) { return raw_read(buffer, n); },
        [](const std::uint8_t*, std::uint32_t) {});
}

std::uint64_t input::raw_copy_to(output& target, std::uint64_t count) {
    if (count == unknown) {
        std::uint64_t total = size();
        // An unknown count becomes the bytes from position() to size(), or zero if position() is
        // past the end; if size is unknown too, the pump runs until raw_read delivers nothing.
        count = total == unknown ? unknown : total - std::min(total, position());
    }
    std::uint64_t done = blocks::pump(
        count, [this](std::uint8_t* buffer, std::uint32_t n) { return raw_read(buffer, n); },
        [&target](const std::uint8_t* buffer, std::uint32_t n) { target.write(buffer, n); });
    target.flush();
    return done;
}

}  // namespace stream
