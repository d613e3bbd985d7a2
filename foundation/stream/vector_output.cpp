// Output into a growable byte array.
#include "foundation/stream/vector_output.h"

#include <algorithm>
#include <cstring>

#include "foundation/un/exception.h"

namespace stream {

void vector_output::write(const void* buffer, std::uint32_t count) {
    if (count == 0)
        return;
    // The array grows only when the write runs past its end; inside it, bytes are overwritten in
    // place, as after a seek back. A seek past the end leaves a gap that the vector's resize fills
    // with zeros.
    if (array_->size() < position_ + count)
        array_->resize(position_ + count);
    std::memcpy(array_->data() + position_, buffer, count);
    position_ += count;
}

void vector_output::put(std::uint8_t byte) {
    if (array_->size() <= position_)
        array_->resize(position_ + 1);
    (*array_)[position_] = byte;
    ++position_;
}

void vector_output::put(std::uint8_t byte, std::uint64_t count) {
    if (array_->size() < position_ + count)
        array_->resize(position_ + count);
    std::memset(array_->data() + position_, byte, count);
    position_ += count;
}

std::uint64_t vector_output::copy_from(input& source, std::uint64_t count) {
    if (count == unknown)
        count = source.size();
    // Grow by what arrives, block by block, so that an unknown or wrong size
    // neither allocates everything up front nor leaves zeros behind.
    std::uint64_t done = 0;
    while (done < count) {
        // Reads ask for at most 1 MiB each: for a count of 3,000,000 they ask for 1,048,576, then
        // 1,048,576, then 902,848.
        std::uint32_t want = std::uint32_t(std::min<std::uint64_t>(count - done, 1u << 20));
        std::size_t before = array_->size();
        if (before < position_ + want)
            array_->resize(position_ + want);
        std::uint32_t n = source.read(array_->data() + position_, want);
        position_ += n;
        done += n;
        if (n < want) {
            // Drops the bytes reserved but not read, but never shrinks below the size before this
            // block, so data already past the position (after a seek back) stays.
            array_->resize(std::max<std::uint64_t>(position_, before));
            if (n == 0)
                break;
        }
    }
    return done;
}

void vector_output::resize(std::uint64_t new_size) {
    // size() here is the write position, so any size below it raises.
    if (new_size < size())
        throw exception("I do not truncate the stream", "stream::vector_output");
    if (new_size > size())
        array_->resize(new_size);
}

}  // namespace stream
