// The safe, window, counting and check filters: each forwards to its source
// and checks, clips, counts or folds what comes back.
#include "foundation/stream/input_filters.h"

#include <algorithm>

#include "foundation/un/exception.h"

namespace stream {

namespace {

// Every safe_input shortfall raises through here, so all four raw operations report the same
// message and source.
[[noreturn]] void unexpected_end() { throw exception("unexpected end of file", "stream::safe_input"); }

}  // namespace

// --- safe_input ---

std::uint32_t safe_input::raw_read(void* buffer, std::uint32_t count) {
    // The public read drains the source's given-back bytes before its raw_read; a count below the
    // request means the source ended, and a field that must be complete raises instead of coming
    // back partial.
    std::uint32_t n = source().read(buffer, count);
    if (n < count)
        unexpected_end();
    return n;
}

int safe_input::raw_get() {
    int byte = source().get();
    if (byte == end_of_data)
        unexpected_end();
    return byte;
}

std::uint64_t safe_input::raw_skip(std::uint64_t count) {
    std::uint64_t n = source().skip(count);
    if (n < count)
        unexpected_end();
    return n;
}

std::uint64_t safe_input::raw_copy_to(output& target, std::uint64_t count) {
    std::uint64_t n = source().copy_to(target, count);
    // An unknown count means "copy to the end", so stopping short is the normal outcome then and
    // is not an error.
    if (count != unknown && n < count)
        unexpected_end();
    return n;
}

// --- window_input ---

void window_input::unread(const void* buffer, std::uint32_t count) {
    // The bytes go back to the source, not to this input's push-back buffer, and consumed_ falls
    // by the same amount, clipped at zero: with 10 consumed, giving back 3 leaves 7, so
    // remaining() grows by 3.
    source().unread(buffer, count);
    consumed_ -= std::min<std::uint64_t>(count, consumed_);
}

void window_input::unget(std::uint8_t byte) { unread(&byte, 1); }

std::uint32_t window_input::raw_read(void* buffer, std::uint32_t count) {
    std::uint32_t n = source().read(buffer, std::uint32_t(std::min<std::uint64_t>(count, remaining())));
    consumed_ += n;
    return n;
}

int window_input::raw_get() {
    if (remaining() == 0)
        return end_of_data;
    int byte = source().get();
    if (byte != end_of_data)
        ++consumed_;
    return byte;
}

std::uint64_t window_input::raw_skip(std::uint64_t count) {
    std::uint64_t n = source().skip(std::min(count, remaining()));
    consumed_ += n;
    return n;
}

std::uint64_t window_input::raw_copy_to(output& target, std::uint64_t count) {
    std::uint64_t n = source().copy_to(target, std::min(count, remaining()));
    consumed_ += n;
    return n;
}

std::optional<block> window_input::raw_peek(std::uint32_t wanted) {
    // An empty view (not nullopt) reports the end, so peek does not fall back to a raw_read.
    if (remaining() == 0)
        return block{};
    block view = source().peek(std::uint32_t(std::min<std::uint64_t>(wanted, remaining())));
    // The source may show more than was asked for, since views only grow, so the view is cut again
    // to the window.
    return view.first(std::min<std::uint64_t>(view.size(), remaining()));
}

void window_input::raw_consume(std::uint32_t count) {
    source().consume(count);
    consumed_ += count;
}

// --- counting_input ---

counting_input::counting_input(input& source, target notify, std::uint64_t start, std::uint64_t threshold)
    : input_filter(source), notify_(std::move(notify)), threshold_(threshold), running_(start) {
    // The first notice reports the start position before any byte moves.
    notify_(running_);
}

counting_input::~counting_input() {
    try {
        notify_(running_);
    } catch (...) {
        // Destruction may run while an error unwinds; the last notice is
        // not worth a second one.
    }
}

void counting_input::count(std::uint64_t delivered) {
    running_ += delivered;
    since_notice_ += delivered;
    // since_notice_ resets to zero, not to the excess: with threshold 1000 and reads of 600, the
    // second read notifies at start+1200 and the third starts a fresh count at 600. The delivered
    // check keeps an empty read from notifying when threshold is 0.
    if (since_notice_ >= threshold_ && delivered > 0) {
        since_notice_ = 0;
        notify_(running_);
    }
}

// Bytes given back are delivered again later; take them off so that they
// are not counted twice.
void counting_input::given_back(std::uint64_t count) {
    running_ -= count;
    // running_ drops by the full count, but since_notice_ is clipped at zero so it does not go
    // below it.
    since_notice_ -= std::min(count, since_notice_);
}

void counting_input::unread(const void* buffer, std::uint32_t count) {
    source().unread(buffer, count);
    given_back(count);
}

void counting_input::unget(std::uint8_t byte) { unread(&byte, 1); }

std::uint32_t counting_input::raw_read(void* buffer, std::uint32_t count) {
    std::uint32_t n = source().read(buffer, count);
    this->count(n);
    return n;
}

int counting_input::raw_get() {
    int byte = source().get();
    if (byte != end_of_data)
        count(1);
    return byte;
}

std::uint64_t counting_input::raw_skip(std::uint64_t count) {
    std::uint64_t n = source().skip(count);
    this->count(n);
    return n;
}

std::uint64_t counting_input::raw_copy_to(output& target, std::uint64_t count) {
    std::uint64_t n = source().copy_to(target, count);
    this->count(n);
    return n;
}

void counting_input::raw_consume(std::uint32_t count) {
    source().consume(count);
    this->count(count);
}

// --- check_input ---

std::uint32_t check_input::raw_read(void* buffer, std::uint32_t count) {
    const std::uint32_t n = source().read(buffer, count);
    // Only the n bytes actually delivered are folded in, so a short read at the end leaves the
    // check value matching the data returned.
    check_->update(buffer, n);
    return n;
}

int check_input::raw_get() {
    const int byte = source().get();
    if (byte != end_of_data) {
        const std::uint8_t value = std::uint8_t(byte);
        check_->update(&value, 1);
    }
    return byte;
}

}  // namespace stream
