// stream::input: the abstract byte input every reader pulls from, with a
// push-back buffer so that a parser can give bytes back.
//
// Speed. Every byte of every extracted entry passes through an input, so the
// interface has two levels:
//  - per byte: get() and unget(), virtual, as the slot table fixes them. Fine
//    for headers; far too slow for entry data.
//  - per block: read, skip and copy_to drain the push-back buffer with one
//    copy and hand the rest to raw_read, raw_skip and raw_copy_to. The base
//    versions of those move blocks through raw_read (which an implementation
//    that only has raw_get serves byte by byte, as the fixed base behaviour
//    says); every real source and filter overrides raw_read with a block
//    version, so bulk traffic costs one virtual call per block.
//  - direct: peek() returns a view of the next bytes without consuming them
//    and consume(n) takes n of them. A decoder's hot loop walks that view
//    through a pointer, with no virtual call per byte. stream::buffered_input
//    hands out its own buffer (no copy at all); window, counting and safe
//    inputs pass the view of their source through, clipped and counted; any
//    other input fills its push-back buffer with one raw_read and hands out
//    that. The view is valid until the next operation on the stream.
//
// Positions and counts are 64-bit; `unknown` (all ones, "-1") means unknown
// as a result and "everything" as a requested count. A byte travels as an
// int: 0 to 255, or end_of_data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace stream {

class output;

inline constexpr std::uint64_t unknown = ~std::uint64_t(0);
inline constexpr int end_of_data = -1;

// Bytes as a view for peek(); empty means the data has ended.
using block = std::span<const std::uint8_t>;

class input {
public:
    input() = default;
    input(const input&) = delete;
    input& operator=(const input&) = delete;
    virtual ~input() = default;

    // Slots 1 to 11, in the fixed order.
    virtual void hook_1() {}
    virtual void hook_2() {}
    virtual std::uint32_t read(void* buffer, std::uint32_t count);
    virtual int get();
    // The given bytes are read next, in the order given, before anything
    // that was pending.
    virtual void unread(const void* buffer, std::uint32_t count);
    virtual void unget(std::uint8_t byte);
    virtual std::uint64_t skip(std::uint64_t count);
    virtual std::uint64_t copy_to(output& target, std::uint64_t count);
    virtual std::uint64_t position();
    virtual std::uint64_t size() { return unknown; }
    virtual void hook_3() {}

    // Direct block access (see the top of this file). peek returns at least
    // one byte unless the data has ended; `wanted` is how many the caller
    // would like. Until something is consumed, a later peek shows at least
    // the bytes an earlier one did (views only grow). consume(n), n no more
    // than the last peek returned, takes them as if read.
    static constexpr std::uint32_t default_peek = 4096;
    block peek(std::uint32_t wanted = default_peek);
    void consume(std::uint32_t count);

protected:
    // Slots 12 to 16: what an implementation supplies (at least raw_get and
    // raw_position).
    virtual std::uint32_t raw_read(void* buffer, std::uint32_t count);
    virtual int raw_get() = 0;
    virtual std::uint64_t raw_skip(std::uint64_t count);
    virtual std::uint64_t raw_copy_to(output& target, std::uint64_t count);
    virtual std::uint64_t raw_position() = 0;

    // Beyond the fixed slots: an implementation's own view of its next
    // bytes, or nullopt when it has none (peek then fills the push-back
    // buffer through raw_read). raw_consume takes bytes from that view.
    virtual std::optional<block> raw_peek(std::uint32_t wanted);
    virtual void raw_consume(std::uint32_t count) { raw_skip(count); }

    // Bytes given back and not yet read again.
    std::uint32_t pending() const { return std::uint32_t(pushed_.size()) - read_position_; }
    block pending_block() const { return {pushed_.data() + read_position_, pending()}; }
    // Forgets the given-back bytes (after a seek they no longer follow).
    void drop_pending() {
        pushed_.clear();
        read_position_ = 0;
    }

private:
    std::uint32_t take_pending(void* buffer, std::uint32_t count);

    // Push-back buffer: its length is pushed_.size(); it is cleared as soon
    // as a read consumes its last byte. base_position_ is the stream position
    // of its first byte.
    std::vector<std::uint8_t> pushed_;
    std::vector<std::uint8_t> spare_;  // peek's fill array, kept for its capacity
    std::uint32_t read_position_ = 0;
    std::uint64_t base_position_ = 0;
};

}  // namespace stream
