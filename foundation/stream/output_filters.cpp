// The check-value and buffering output filters.
#include "foundation/stream/output_filters.h"

#include <algorithm>
#include <cstring>

#include "foundation/stream/blocks.h"
#include "foundation/un/exception.h"

namespace stream {

// --- check_output ---

void check_output::write(const void* buffer, std::uint32_t count) {
    // The target goes first, so if it raises the check value and count_ are left unchanged.
    target().write(buffer, count);
    check_->update(buffer, count);
    count_ += count;
}

void check_output::put(std::uint8_t byte) {
    target().put(byte);
    check_->update(&byte, 1);
    ++count_;
}

void check_output::put(std::uint8_t byte, std::uint64_t count) {
    // The run is split into blocks that go through this write, so each block updates the check
    // value and count.
    blocks::put_run(byte, count, [this](const std::uint8_t* run, std::uint32_t n) { write(run, n); });
}

// --- limit_output ---

void limit_output::write(const void* buffer, std::uint32_t count) {
    // A write past the limit hands on only the bytes that fit before overflow raises: with 10
    // left, a write of 16 passes 10 and raises, so the lines below run only when the whole block
    // fits.
    if (count > left_) {
        if (left_ != 0)
            target().write(buffer, std::uint32_t(left_));
        left_ = 0;
        overflow();
    }
    target().write(buffer, count);
    left_ -= count;
}

void limit_output::put(std::uint8_t byte) {
    if (left_ == 0)
        overflow();
    target().put(byte);
    --left_;
}

void limit_output::put(std::uint8_t byte, std::uint64_t count) {
    if (count > left_) {
        if (left_ != 0)
            target().put(byte, left_);
        left_ = 0;
        overflow();
    }
    target().put(byte, count);
    left_ -= count;
}

void limit_output::overflow() {
    overflow_();
    // Should the caller's handler return, the stream still ends here.
    throw exception("more bytes than the stated size", "stream::limit_output");
}

// --- buffered_output ---

buffered_output::buffered_output(output& target, std::uint32_t buffer_size)
    : output_filter(target), capacity_(buffer_size) {
    // A zero capacity would leave put with no room even after a flush, so it is refused.
    if (buffer_size == 0)
        throw exception("what do I do with a zero buffer size?", "stream::buffered_output");
    owned_ = std::make_unique_for_overwrite<std::uint8_t[]>(buffer_size);
    buffer_ = owned_.get();
    base_position_ = target.position();
}

buffered_output::buffered_output(output& target, std::span<std::uint8_t> storage)
    : output_filter(target), buffer_(storage.data()), capacity_(std::uint32_t(storage.size())) {
    if (capacity_ == 0)
        throw exception("what do I do with a zero buffer size?", "stream::buffered_output");
    base_position_ = target.position();
}

buffered_output::~buffered_output() {
    try {
        flush_buffer();
    } catch (...) {
        // Unwinding may be under way; a failing disk shows at the explicit
        // flush or close instead.
    }
}

void buffered_output::flush_buffer() {
    if (length_ == 0)
        return;
    target().write(buffer_, length_);
    base_position_ += length_;
    length_ = 0;
}

void buffered_output::write(const void* buffer, std::uint32_t count) {
    // A write of half the buffer or more into an empty buffer passes
    // straight through: a decoder's whole windows are large already, and
    // copying them would cost a pass over every byte for nothing.
    if (count < capacity_ && (length_ != 0 || count < capacity_ / 2)) {
        // After the test above count is below capacity_, so one flush always makes room: with
        // capacity 4096 and 500 held, a 3000-byte write flushes the 500 and is copied in.
        if (capacity_ - length_ < count)
            flush_buffer();
        std::memcpy(buffer_ + length_, buffer, count);
        length_ += count;
        return;
    }
    // Flushing before the direct write keeps the held bytes ahead of the new ones in the target.
    flush_buffer();
    target().write(buffer, count);
    base_position_ += count;
}

void buffered_output::put(std::uint8_t byte) {
    if (length_ == capacity_)
        flush_buffer();
    buffer_[length_++] = byte;
}

void buffered_output::put(std::uint8_t byte, std::uint64_t count) {
    while (count > 0) {
        if (length_ == capacity_)
            flush_buffer();
        std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(count, capacity_ - length_));
        std::memset(buffer_ + length_, byte, n);
        length_ += n;
        count -= n;
    }
}

// position() counts bytes still held, which the target has not seen yet, while the target may
// already be larger than that, so the larger of the two is reported.
std::uint64_t buffered_output::size() { return std::max(position(), target().size()); }

void buffered_output::resize(std::uint64_t new_size) {
    // Past the buffer's start, the held bytes are flushed before the target resizes; otherwise
    // they all lie at or beyond the new end and are dropped: base 100 with 50 held, resized to 80,
    // leaves position() at 80.
    if (new_size > base_position_) {
        flush_buffer();
    } else {
        length_ = 0;
        base_position_ = new_size;
    }
    target().resize(new_size);
}

void buffered_output::flush() {
    flush_buffer();
    target().flush();
}

}  // namespace stream
