// Output filters: an output that wraps another (its target, not owned). The
// filter base forwards writes, puts, position, size, resize and flush.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/stream/check_value.h"
#include "foundation/stream/output.h"

namespace stream {

class output_filter : public output {
public:
    explicit output_filter(output& target) : target_(&target) {}

    using output::write;
    void hook_1() override { target_->hook_1(); }
    void hook_2() override { target_->hook_2(); }
    void write(const void* buffer, std::uint32_t count) override { target_->write(buffer, count); }
    void put(std::uint8_t byte) override { target_->put(byte); }
    void put(std::uint8_t byte, std::uint64_t count) override { target_->put(byte, count); }
    std::uint64_t position() override { return target_->position(); }
    std::uint64_t size() override { return target_->size(); }
    void resize(std::uint64_t new_size) override { target_->resize(new_size); }
    void flush() override { target_->flush(); }
    void hook_3() override { target_->hook_3(); }

protected:
    output& target() { return *target_; }

private:
    output* target_;
};

// Passes everything to the target and feeds it into a check value (a CRC,
// owned by the caller), counting the bytes.
class check_output : public output_filter {
public:
    check_output(output& target, check_value& check) : output_filter(target), check_(&check) {}

    using output::write;
    void write(const void* buffer, std::uint32_t count) override;
    void put(std::uint8_t byte) override;
    void put(std::uint8_t byte, std::uint64_t count) override;

    std::uint64_t count() const { return count_; }

private:
    check_value* check_;
    std::uint64_t count_ = 0;
};

// Passes at most `limit` bytes to the target: the size an archive states
// for an entry, so data that decode to more stop at the first block past
// it instead of filling the disk. A write that would pass the limit hands
// on the bytes that fit and calls `overflow`, which raises (the reader's
// damage error). One comparison per block: decoders write in blocks.
class limit_output : public output_filter {
public:
    limit_output(output& target, std::uint64_t limit, void (*overflow)())
        : output_filter(target), left_(limit), overflow_(overflow) {}

    using output::write;
    void write(const void* buffer, std::uint32_t count) override;
    void put(std::uint8_t byte) override;
    void put(std::uint8_t byte, std::uint64_t count) override;

    // Whether exactly `limit` bytes went through.
    bool full() const { return left_ == 0; }

private:
    [[noreturn]] void overflow();

    std::uint64_t left_;
    void (*overflow_)();
};

// Gathers small writes into blocks of buffer_size bytes; writes of a whole
// buffer or more, and of half a buffer or more while it is empty, go
// straight to the target. Destruction flushes the buffer
// to the target and swallows any error (call flush() to see them).
class buffered_output : public output_filter {
public:
    buffered_output(output& target, std::uint32_t buffer_size);
    // Over memory the caller owns and keeps for the filter's lifetime.
    buffered_output(output& target, std::span<std::uint8_t> storage);
    ~buffered_output() override;

    using output::write;
    void write(const void* buffer, std::uint32_t count) override;
    void put(std::uint8_t byte) override;
    void put(std::uint8_t byte, std::uint64_t count) override;
    std::uint64_t position() override { return base_position_ + length_; }
    std::uint64_t size() override;
    void resize(std::uint64_t new_size) override;
    void flush() override;

private:
    void flush_buffer();

    std::unique_ptr<std::uint8_t[]> owned_;
    std::uint8_t* buffer_ = nullptr;
    std::uint32_t capacity_;
    std::uint32_t length_ = 0;
    std::uint64_t base_position_;  // target position of the buffer's first byte
};

}  // namespace stream
