// stream::memory_input: an input over bytes in memory (not owned), with
// random access. Its peek view is the memory itself, so a decoder reading
// from memory runs with no copy at all.
#pragma once

#include <algorithm>
#include <cstring>

#include "foundation/stream/input.h"
#include "foundation/stream/random.h"

namespace stream {

class memory_input : public input, public random {
public:
    explicit memory_input(block bytes) : bytes_(bytes) {}

    std::uint64_t size() override { return bytes_.size(); }
    void seek(std::uint64_t position) override {
        drop_pending();
        at_ = std::size_t(std::min<std::uint64_t>(position, bytes_.size()));
    }

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override {
        std::uint32_t n = std::uint32_t(std::min<std::size_t>(count, bytes_.size() - at_));
        if (n > 0)
            std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    int raw_get() override { return at_ < bytes_.size() ? bytes_[at_++] : end_of_data; }
    std::uint64_t raw_skip(std::uint64_t count) override {
        std::size_t n = std::size_t(std::min<std::uint64_t>(count, bytes_.size() - at_));
        at_ += n;
        return n;
    }
    std::uint64_t raw_position() override { return at_; }
    std::optional<block> raw_peek(std::uint32_t) override { return bytes_.subspan(at_); }
    void raw_consume(std::uint32_t count) override { at_ += count; }

private:
    block bytes_;
    std::size_t at_ = 0;
};

}  // namespace stream
