// The decompressor against zlib, in both builds: random data of several kinds,
// every compression level and strategy, input delivered in odd-sized reads,
// and every stream cut short somewhere must raise, never hang.
#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "foundation/un/exception.h"
#include "tests/support/recording_output.h"
#include "tests/zip/zlib_raw.h"
#include "zip/algorithm/deflate/decompressor.h"

namespace {

// Delivers at most `chunk` bytes per read, and shows at most `chunk` more
// bytes per peek, like a slow source: the decoder meets the end of its view
// at every place in the stream.
class trickle_input : public stream::memory_input {
public:
    trickle_input(const std::vector<std::uint8_t>& bytes, std::uint32_t chunk) : memory_input(bytes), chunk_(chunk) {}

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override {
        shown_ = 0;
        return memory_input::raw_read(buffer, std::min(count, chunk_));
    }
    std::optional<stream::block> raw_peek(std::uint32_t wanted) override {
        const stream::block all = *memory_input::raw_peek(wanted);
        shown_ = std::min<std::size_t>(all.size(), shown_ + chunk_);
        return all.first(shown_);
    }
    void raw_consume(std::uint32_t count) override {
        memory_input::raw_consume(count);
        shown_ -= std::min<std::size_t>(shown_, count);
    }

private:
    std::uint32_t chunk_;
    std::size_t shown_ = 0;  // bytes the last view showed, less those consumed since
};

std::vector<std::uint8_t> inflate(const std::vector<std::uint8_t>& compressed, std::uint32_t chunk) {
    trickle_input in(compressed, chunk);
    test_support::recording_output out;
    algorithm::deflate::decompressor d;
    d.start(in);
    while (d.produce(out, 1048576) != stream::unknown) {
    }
    return out.data;
}

TEST(DeflateZlib, DecodesWhatZlibWrites) {
    std::mt19937 rng(20261212);
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (int t = 0; t < 120; ++t) {
        const std::size_t n = rng() % (t < 40 ? 2000 : 300000);
        std::vector<std::uint8_t> data(n);
        const int kind = t % 4;
        for (std::size_t i = 0; i < n; ++i) {
            switch (kind) {
            case 0: data[i] = std::uint8_t(rng()); break;                      // incompressible
            case 1: data[i] = std::uint8_t("abcdefgh"[rng() % (1 + t % 8)]); break;  // small alphabet
            case 2: data[i] = std::uint8_t(i % (1 + t)); break;                 // periodic
            default:                                                            // text-like repeats
                data[i] = rng() % 16 == 0 || i == 0 ? std::uint8_t(rng())
                                                    : data[i - 1 - rng() % std::min<std::size_t>(i, 400)];
            }
        }
        const int level = t % 10;
        const int strategy = strategies[(t / 10) % 5];
        const std::vector<std::uint8_t> compressed = zip_test::deflate_raw(data, level, strategy);
        const std::uint32_t chunk = t % 3 == 0 ? 1 + rng() % 13 : 65536;
        ASSERT_EQ(inflate(compressed, chunk), data) << "case " << t << " level " << level << " strategy " << strategy;

        std::vector<std::uint8_t> cut = compressed;
        cut.resize(rng() % compressed.size());
        EXPECT_THROW(inflate(cut, 65536), algorithm::exception) << "case " << t << " cut at " << cut.size();
    }
}

}  // namespace
