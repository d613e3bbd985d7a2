// algorithm::deflate::decompressor: ZIP method 8 behind the
// algorithm::decompressor interface; decompressor64 is method 9 (Deflate64).
// The engine (decoder.h) reads compressed bytes where the source holds them,
// through peek() and consume(), and consumes exactly the Deflate stream; it
// hands the output over in whole windows, then the last partial window.
#pragma once

#include "foundation/stream/decompressor.h"
#include "zip/algorithm/deflate/decoder.h"

namespace algorithm::deflate {

template <class Format>
class basic_decompressor : public algorithm::decompressor {
public:
    void start(stream::input& source) override;
    std::uint64_t produce(stream::output& target, std::uint64_t limit) override;

private:
    basic_decoder<Format> engine_;
};

using decompressor = basic_decompressor<deflate_format>;
using decompressor64 = basic_decompressor<deflate64_format>;
extern template class basic_decompressor<deflate_format>;
extern template class basic_decompressor<deflate64_format>;

}  // namespace algorithm::deflate
