// The copy and decompression transforms.
#include "foundation/stream/transforms.h"

#include <optional>

#include "foundation/stream/blocks.h"
#include "foundation/stream/buffered_input.h"
#include "foundation/stream/output_filters.h"

namespace stream {

namespace {

// Both copy transforms end here: blocks go from the source's read to the target's write, with
// stop_short and the buffer size passed on, then the target is flushed.
std::uint64_t copy(input& source, output& target, std::uint64_t count, std::uint32_t buffer_size, bool stop_short) {
    std::uint64_t done = blocks::pump(
        count, [&source](std::uint8_t* buffer, std::uint32_t n) { return source.read(buffer, n); },
        [&target](const std::uint8_t* buffer, std::uint32_t n) { target.write(buffer, n); }, stop_short,
        buffer_size);
    target.flush();
    return done;
}

}  // namespace

std::uint64_t copy_transform::process_partial(input& source, output& target, std::uint64_t count) {
    // An unknown count means the whole source, handled as a full copy.
    if (count == unknown)
        return process_full(source, target);
    return copy(source, target, count, blocks::of(count), true);
}

std::uint64_t copy_transform::process_full(input& source, output& target) {
    std::uint64_t size = source.size();
    // A size of 0 may just mean "not known" (a pipe): use the full buffer.
    std::uint32_t buffer_size = size == 0 ? max_buffer : blocks::of(size);
    return copy(source, target, unknown, buffer_size, false);
}

std::uint64_t decompress_transform::process_full(input& source, output& target) {
    std::optional<buffered_input> buffered_source;
    std::optional<buffered_output> buffered_target;
    input* in = &source;
    output* out = &target;
    // The scratch memory is allocated on the first call that needs it and kept in buffers_ for
    // later calls; the input buffer takes its first input_buffer_ bytes and the output buffer the
    // rest.
    if (!buffers_ && input_buffer_ + output_buffer_ != 0)
        buffers_ = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(input_buffer_) + output_buffer_);
    if (input_buffer_ != 0)
        in = &buffered_source.emplace(source, std::span(buffers_.get(), input_buffer_));
    if (output_buffer_ != 0)
        out = &buffered_target.emplace(target, std::span(buffers_.get() + input_buffer_, output_buffer_));

    decoder_->start(*in);
    std::uint64_t total = 0;
    // produce returns unknown once the decoder has nothing left; every other result, zero
    // included, is added to total.
    for (std::uint64_t n; (n = decoder_->produce(*out, produce_limit)) != unknown;)
        total += n;
    decoder_->finish();
    // Flushing here, not in buffered_target's destructor, lets a write error reach the caller,
    // since that destructor swallows errors.
    out->flush();
    // What the decoder did not use belongs to whoever reads the source next.
    if (buffered_source)
        buffered_source->give_back();
    return total;
}

}  // namespace stream
