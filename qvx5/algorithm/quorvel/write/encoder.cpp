// The Quorvel encoder: the run-length step, then blocks for the stream
// writer. A block is filled with whole units of the run-length step (a
// byte, or four equal bytes and their count) and never splits one, because
// the decoder counts equal bytes afresh in every block; it holds at most the
// 2^e bytes the stream's header declares.
//
// Sorting a block is most of the work and needs nothing from the blocks
// before it, so full blocks go to worker threads to be sorted, move-to-
// front coded and modelled (the models start afresh in every block) while
// the caller's thread fills the next; the caller writes them with the
// arithmetic encoder strictly in order, which is why the stream does not
// depend on the number of threads.
#include "qvx5/algorithm/quorvel/encoder.h"

#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/algorithm/worker.h"
#include "foundation/stream/crc32.h"
#include "foundation/un/exception.h"
#include "qvx5/algorithm/quorvel/model.h"
#include "qvx5/algorithm/quorvel/write/stream_writer.h"

namespace algorithm::quorvel {

namespace {
constexpr std::uint32_t chunk_size = 65536;
constexpr std::uint32_t longest_run = 4 + 255;  // four bytes and a count

// One block on its way: the bytes the run-length step filled, then what a
// worker made of them. A job may not throw, so a failure (memory) waits
// here for the block's turn to be written and is raised then, where one
// thread would have raised it.
struct block_slot {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t length = 0;
    bool randomise = false;
    prepared_block prepared;
    std::exception_ptr failure;

    static void prepare(void* self) noexcept {
        auto& slot = *static_cast<block_slot*>(self);
        try {
            slot.prepared.prepare(slot.bytes.get(), slot.length, slot.randomise);
        } catch (...) {
            slot.failure = std::current_exception();
        }
    }
};

// Blocks through `threads` workers in order: block k goes to worker
// k mod threads and waits in slot k mod (threads + 1), so while every
// worker sorts, one more slot is being filled, and a worker's block has
// been written before the worker and its slot get another. With one thread
// there is no worker: each block is prepared and written on the spot.
class block_pipeline {
public:
    block_pipeline(stream_writer& writer, unsigned exponent, bool randomise, unsigned threads)
        : writer_(writer), exponent_(exponent), randomise_(randomise), slots_(threads == 1 ? 1 : threads + 1) {
        if (threads > 1)
            for (unsigned i = 0; i < threads; ++i)
                workers_.push_back(std::make_unique<algorithm::worker>());
    }

    // The block being filled, 2^exponent bytes, made at its first use so a
    // small input costs one block.
    std::uint8_t* filling() {
        block_slot& slot = slots_[submitted_ % slots_.size()];
        if (!slot.bytes)
            slot.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(1) << exponent_);
        return slot.bytes.get();
    }

    void submit(std::uint32_t length) {
        block_slot& slot = slots_[submitted_ % slots_.size()];
        slot.length = length;
        slot.randomise = randomise_;
        if (workers_.empty()) {
            slot.prepared.prepare(slot.bytes.get(), length, randomise_);
            writer_.block(slot.prepared, exponent_);
            return;
        }
        while (submitted_ - written_ >= workers_.size())
            write_oldest();
        workers_[submitted_ % workers_.size()]->start(block_slot::prepare, &slot);
        ++submitted_;
    }

    void finish() {
        while (written_ != submitted_)
            write_oldest();
    }

private:
    void write_oldest() {
        block_slot& slot = slots_[written_ % slots_.size()];
        workers_[written_ % workers_.size()]->wait();
        ++written_;
        if (slot.failure) {
            const std::exception_ptr failure = std::exchange(slot.failure, nullptr);
            std::rethrow_exception(failure);
        }
        writer_.block(slot.prepared, exponent_);
    }

    stream_writer& writer_;
    const unsigned exponent_;
    const bool randomise_;
    std::vector<block_slot> slots_;
    // After the slots, so they end first: a worker's destructor waits for
    // the job still reading its slot.
    std::vector<std::unique_ptr<algorithm::worker>> workers_;
    std::uint64_t submitted_ = 0;
    std::uint64_t written_ = 0;
};
}  // namespace

void compress(stream::input& source, stream::output& target, unsigned block_exponent, bool randomise,
              unsigned threads) {
    if (block_exponent < smallest_block_exponent || block_exponent > largest_block_exponent)
        throw algorithm::exception("invalid block size", "algorithm::quorvel::compress");
    stream_writer writer(target);
    writer.header(block_exponent);

    block_pipeline blocks(writer, block_exponent, randomise, threads != 0 ? threads : algorithm::worker::processors());
    const std::uint32_t size = 1u << block_exponent;
    std::uint8_t* block = nullptr;
    std::uint32_t length = 0;
    auto add = [&](const std::uint8_t* unit, std::uint32_t n) {
        if (length + n > size) {
            blocks.submit(length);
            block = nullptr;
            length = 0;
        }
        if (block == nullptr)
            block = blocks.filling();
        std::memcpy(block + length, unit, n);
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
        blocks.submit(length);
    blocks.finish();
    writer.end(crc.value());
}

}  // namespace algorithm::quorvel
