// The Quorvel encoder: the run-length step, then blocks for the stream
// writer. A block is filled with whole units of the run-length step (a
// byte, or four equal bytes and their count) and never splits one, because
// the decoder counts equal bytes afresh in every block; it holds at most the
// 2^e bytes the stream's header declares.
#include "qvx5/algorithm/quorvel/encoder.h"

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/stream/crc32.h"
#include "foundation/un/exception.h"
#include "qvx5/algorithm/quorvel/model.h"
#include "qvx5/algorithm/quorvel/write/stream_writer.h"

namespace algorithm::quorvel {

namespace {
constexpr std::uint32_t chunk_size = 65536;
constexpr std::uint32_t longest_run = 4 + 255;  // four bytes and a count
}

void compress(stream::input& source, stream::output& target, unsigned block_exponent, bool randomise) {
    if (block_exponent < smallest_block_exponent || block_exponent > largest_block_exponent)
        throw algorithm::exception("invalid block size", "algorithm::quorvel::compress");
    stream_writer writer(target);
    writer.header(block_exponent);

    const std::uint32_t size = 1u << block_exponent;
    std::vector<std::uint8_t> block;
    std::uint32_t length = 0;
    auto add = [&](const std::uint8_t* unit, std::uint32_t n) {
        if (length + n > size) {
            writer.block(block.data(), length, block_exponent, randomise);
            length = 0;
        }
        if (block.empty())
            block.resize(size);
        std::memcpy(block.data() + length, unit, n);
        length += n;
    };

    // The run being gathered: `count` copies of `byte`.
    std::uint8_t byte = 0;
    std::uint32_t count = 0;
    auto end_run = [&] {
        if (count >= 4) {
            const std::uint8_t unit[5] = {byte, byte, byte, byte, std::uint8_t(count - 4)};
            add(unit, 5);
        } else {
            for (std::uint32_t i = 0; i < count; ++i)
                add(&byte, 1);
        }
        count = 0;
    };

    stream::crc32 crc;
    auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(chunk_size);
    for (std::uint32_t n; (n = source.read(chunk.get(), chunk_size)) != 0;) {
        crc.update(chunk.get(), n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t c = chunk[i];
            if (count != 0 && (c != byte || count == longest_run))
                end_run();
            byte = c;
            ++count;
        }
    }
    end_run();
    if (length != 0)
        writer.block(block.data(), length, block_exponent, randomise);
    writer.end(crc.value());
}

}  // namespace algorithm::quorvel
