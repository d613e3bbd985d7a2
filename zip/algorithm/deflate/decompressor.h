// algorithm::deflate::decompressor: ZIP method 8 behind the
// algorithm::decompressor interface. The engine (decoder.h) reads compressed
// bytes where the source holds them, through peek() and consume(), and
// consumes exactly the Deflate stream; it hands the output over in whole
// 32768-byte windows, then the last partial window.
#pragma once

#include "foundation/stream/decompressor.h"
#include "zip/algorithm/deflate/decoder.h"

namespace algorithm::deflate {

class decompressor : public algorithm::decompressor {
public:
    void start(stream::input& source) override;
    std::uint64_t produce(stream::output& target, std::uint64_t limit) override;

private:
    decoder engine_;
};

}  // namespace algorithm::deflate
