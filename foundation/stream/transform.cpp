/*
 * The base transform serves neither operation: both raise an exception naming the kind of
 * processing that is missing, so a derived transform overrides what it supports.
 */
#include "foundation/stream/transform.h"

#include "foundation/un/exception.h"

namespace stream {

std::uint64_t transform::process_partial(input&, output&, std::uint64_t) {
    throw exception("partial stream processing is not implemented", "stream::transform");
}

std::uint64_t transform::process_full(input&, output&) {
    throw exception("full stream processing is not implemented", "stream::transform");
}

}  // namespace stream
