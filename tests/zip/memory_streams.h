// Test streams over memory: an input (with random access, like the file
// input) and an output that records the size of every write it receives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/stream/input.h"
#include "foundation/stream/output.h"
#include "foundation/stream/random.h"

namespace zip_test {

class memory_input : public stream::input, public stream::random {
public:
    explicit memory_input(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    explicit memory_input(const std::string& bytes) : bytes_(bytes.begin(), bytes.end()) {}

    std::uint64_t size() override { return bytes_.size(); }
    // Like the file input: given-back bytes are re-read from memory.
    void unread(const void*, std::uint32_t count) override { at_ -= std::min<std::size_t>(count, at_); }
    void unget(std::uint8_t) override { unread(nullptr, 1); }
    void seek(std::uint64_t position) override { at_ = std::size_t(std::min<std::uint64_t>(position, bytes_.size())); }

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override {
        const std::size_t n = std::min<std::size_t>(count, bytes_.size() - at_);
        if (n != 0)
            std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return std::uint32_t(n);
    }
    int raw_get() override { return at_ < bytes_.size() ? bytes_[at_++] : stream::end_of_data; }
    std::uint64_t raw_position() override { return at_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

class recording_output : public stream::output {
public:
    using stream::output::put;
    using stream::output::write;
    void write(const void* buffer, std::uint32_t count) override {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
        writes.push_back(count);
    }
    void put(std::uint8_t byte) override { write(&byte, 1); }
    std::uint64_t position() override { return bytes.size(); }

    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> writes;
};

}  // namespace zip_test
