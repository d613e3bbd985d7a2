/*
 * Keeps decoded output in one linear buffer: start() zeroes a history window and decodes after it,
 * flush() writes each full window and, once a pass fills the area, moves the last window and bytes
 * decoded past it to the front; drain() writes the rest.
 */
#include "foundation/algorithm/lz_window.h"

namespace algorithm {

lz_window::lz_window(std::size_t window, std::size_t windows_per_pass, std::size_t longest_match)
    : window_size_(window),
      area_(window + windows_per_pass * window),
      buffer_(new std::uint8_t[area_ + longest_match + copy_overrun]) {
    start();
}

void lz_window::start() {
    std::memset(buffer_.get(), 0, window_size_);
    first_ = window = out = buffer_.get() + window_size_;
}

void lz_window::flush(stream::output& target) {
    target.write(window, std::uint32_t(window_size_));
    window += window_size_;
    if (window == buffer_.get() + area_) {
        const std::size_t ahead = std::size_t(out - window);
        // The window just written becomes the history, and bytes already decoded past it move with
        // it so `out` keeps its place.
        std::memmove(buffer_.get(), window - window_size_, window_size_ + ahead);
        window = buffer_.get() + window_size_;
        out = window + ahead;
        first_ = buffer_.get();
    }
}

std::size_t lz_window::drain(stream::output& target) {
    const std::size_t n = std::size_t(out - window);
    if (n != 0)
        target.write(window, std::uint32_t(n));
    window = out;
    return n;
}

}  // namespace algorithm
