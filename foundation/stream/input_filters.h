// Input filters: an input that wraps another (its source, not owned; the
// caller keeps it alive and destroys the filter first). The filter base
// forwards every operation an implementation leaves open to the source's
// public operation of the same kind, so bytes the source holds in its own
// push-back buffer are never skipped. Block reads stay blocks, and the
// direct view (peek) of the source passes through the filters that neither
// change nor hide bytes.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/stream/check_value.h"
#include "foundation/stream/input.h"

namespace stream {

class input_filter : public input {
public:
    explicit input_filter(input& source) : source_(&source) {}

    void hook_1() override { source_->hook_1(); }
    void hook_2() override { source_->hook_2(); }
    void unread(const void* buffer, std::uint32_t count) override { source_->unread(buffer, count); }
    void unget(std::uint8_t byte) override { source_->unget(byte); }
    std::uint64_t size() override { return source_->size(); }
    void hook_3() override { source_->hook_3(); }

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override { return source_->read(buffer, count); }
    int raw_get() override { return source_->get(); }
    std::uint64_t raw_skip(std::uint64_t count) override { return source_->skip(count); }
    std::uint64_t raw_copy_to(output& target, std::uint64_t count) override {
        return source_->copy_to(target, count);
    }
    std::uint64_t raw_position() override { return source_->position(); }
    // No pass-through view by default: a filter that changes bytes (a
    // cipher) must not expose its source's. peek then goes through raw_read.

    input& source() { return *source_; }

private:
    input* source_;
};

// Turns every short read, get, skip or bounded copy into "unexpected end of
// file" (where "stream::safe_input"): for header fields that must be there.
class safe_input : public input_filter {
public:
    using input_filter::input_filter;

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override;
    int raw_get() override;
    std::uint64_t raw_skip(std::uint64_t count) override;
    std::uint64_t raw_copy_to(output& target, std::uint64_t count) override;
    // peek does not consume and never raises; the end shows as an empty view.
    std::optional<block> raw_peek(std::uint32_t wanted) override { return source().peek(wanted); }
    void raw_consume(std::uint32_t count) override { source().consume(count); }
};

// A length-limited view of its source: at most `limit` bytes, then the end.
class window_input : public input_filter {
public:
    window_input(input& source, std::uint64_t limit) : input_filter(source), limit_(limit) {}

    std::uint64_t size() override { return limit_; }
    void unread(const void* buffer, std::uint32_t count) override;
    void unget(std::uint8_t byte) override;

    std::uint64_t consumed() const { return consumed_; }
    std::uint64_t remaining() const { return limit_ - consumed_; }

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override;
    int raw_get() override;
    std::uint64_t raw_skip(std::uint64_t count) override;
    std::uint64_t raw_copy_to(output& target, std::uint64_t count) override;
    std::optional<block> raw_peek(std::uint32_t wanted) override;
    void raw_consume(std::uint32_t count) override;

private:
    std::uint64_t limit_;
    std::uint64_t consumed_ = 0;
};

// Progress reporting: tells the target the running position (starting at
// `start`) each time `threshold` or more bytes went through since the last
// notice, and once at construction and once at destruction (whose errors are
// swallowed: a destructor must not throw while unwinding).
class counting_input : public input_filter {
public:
    using target = std::function<void(std::uint64_t position)>;

    counting_input(input& source, target notify, std::uint64_t start, std::uint64_t threshold);
    ~counting_input() override;

    void unread(const void* buffer, std::uint32_t count) override;
    void unget(std::uint8_t byte) override;

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override;
    int raw_get() override;
    std::uint64_t raw_skip(std::uint64_t count) override;
    std::uint64_t raw_copy_to(output& target, std::uint64_t count) override;
    std::uint64_t raw_position() override { return running_; }
    std::optional<block> raw_peek(std::uint32_t wanted) override { return source().peek(wanted); }
    void raw_consume(std::uint32_t count) override;

private:
    void count(std::uint64_t delivered);
    void given_back(std::uint64_t count);

    target notify_;
    std::uint64_t threshold_;
    std::uint64_t running_;
    std::uint64_t since_notice_ = 0;
};

// Feeds every byte it delivers into a check value (owned by the caller): the
// input-side twin of stream::check_output, for records whose check value
// covers their bytes as they lie in the file. Skipped bytes are read, so
// they count too. Bytes given back would count twice when read again, so a
// reader over it never gives any back.
class check_input : public input_filter {
public:
    check_input(input& source, check_value& check) : input_filter(source), check_(&check) {}

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override;
    int raw_get() override;
    std::uint64_t raw_skip(std::uint64_t count) override { return input::raw_skip(count); }
    std::uint64_t raw_copy_to(output& target, std::uint64_t count) override {
        return input::raw_copy_to(target, count);
    }

private:
    check_value* check_;
};

}  // namespace stream
