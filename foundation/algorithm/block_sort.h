// algorithm::block_sort: what the block-sorting decoders (Quorvel, BZip2)
// share once a block's bytes are decoded: sorting the block back (the
// inverse of the block-sorting transform, from its primary row), the
// run-length stage after it (four equal bytes are followed by a count of
// further copies) and the pipeline that sorts blocks back on a worker
// thread while the next ones are decoded.
//
// Why it is fast: the vector keeps each row's byte beside the row it leads
// to in one 32-bit word (a block has at most 2^24 bytes), so walking the
// block costs one memory access per byte; those accesses miss the cache, so
// a block's walk is cut into 64 pieces that sixteen walks, side by side,
// take in turn, so that their misses overlap until the end. With a second processor the walks run on a worker
// (foundation/algorithm/worker.h) beside the decoding of the next block,
// and so does most of the run-length stage after them, which would
// otherwise lengthen the decoding thread's share.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/algorithm/worker.h"
#include "foundation/stream/output.h"

namespace algorithm::block_sort {

// One block: its array holds the decoder's output (the block as sorted),
// then in place the block sorted back; its vector the successor of every
// row, then scratch space for the walks. Both are kept for later blocks
// and streams, and grow with the blocks met.
struct block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t capacity = 0;
    std::unique_ptr<std::uint32_t[]> vector;
    std::uint32_t vector_capacity = 0;
    std::uint32_t length = 0;
    std::uint32_t primary = 0;
    // The decoder's own flag and check value, for its output.
    bool randomised = false;
    std::uint32_t check = 0;
    // The walk's first step: the row it leads to above its byte.
    std::uint32_t forward = 0;
    // Beside a worker, the worker also undoes the run-length stage after its
    // walk, into `ahead` (`ahead_length` bytes), until that holds no room
    // for one more run; the writer goes on from `resume`. Nothing is undone
    // ahead of a randomised block (its decoder undoes that first).
    std::unique_ptr<std::uint8_t[]> ahead;
    std::uint32_t ahead_capacity = 0;
    std::uint32_t ahead_length = 0;
    struct runs {
        std::uint32_t at = 0;  // the next byte of the block
        unsigned previous = 0;
        unsigned same = 0;  // how many times `previous` came in a row
    } resume;
};

// Makes room for at least `needed` bytes, keeping those decoded; the array
// starts at 64 KiB and doubles, so a stream that declares large blocks but
// holds little costs little.
void grow(block& b, std::uint64_t needed);
// Before the block is sorted back (on the decoding thread): false when its
// primary row lies outside it; makes room for the vector.
bool prepare(block& b);
// Sorts the blocks back in place (on whichever thread walks).
void sort_back(block* const* blocks, unsigned count);

// Undoes the run-length stage of a sorted-back block into `staging`
// (`size` bytes), handing it to flush(data, count) whenever less than one
// run's room is left and at the end; returns the bytes made, or -1 when the
// block ends where a count belongs.
inline constexpr std::uint32_t run_room = 256;  // a byte and its run (1 + 255)

// What the worker undid ahead is handed over first, in one piece.
template <class Flush>
std::uint64_t undo_runs(const block& b, std::uint8_t* staging, std::uint32_t size, Flush&& flush) {
    const std::uint32_t length = b.length;
    const std::uint8_t* const bytes = b.bytes.get();
    std::uint64_t made = 0;
    if (b.ahead_length != 0) {
        flush(b.ahead.get(), b.ahead_length);
        made = b.ahead_length;
    }
    std::uint32_t n = 0;
    unsigned previous = b.resume.previous;
    unsigned same = b.resume.same;
    for (std::uint32_t i = b.resume.at; i < length;) {
        const std::uint8_t c = bytes[i++];
        staging[n++] = c;
        if (c == previous) {
            if (++same > 3) {
                if (i == length)
                    return ~std::uint64_t(0);
                const unsigned r = bytes[i++];
                std::memset(staging + n, c, r);
                n += r;
                same = 0;
            }
        } else {
            same = 1;
            previous = c;
        }
        if (n > size - run_room) {
            flush(staging, n);
            made += n;
            n = 0;
        }
    }
    if (n != 0)
        flush(staging, n);
    return made + n;
}

// ---- The pipeline ----------------------------------------------------------------
//
// Decoding a block's symbols is one long chain; sorting it back is
// independent of every other block. With a worker the two run side by side
// (beside): the worker sorts a block back while this thread writes the
// block before and decodes the next one, and every stream and file is
// touched by this thread alone. Otherwise blocks are decoded `at_once` at a
// time (two: the walks of both overlap) and sorted back in turn. Output and
// errors come in the same order either way: a block that fails to decode is
// raised only after every block before it has been written.
class pipeline {
public:
    // The decoder's side.
    class source {
    public:
        // Decodes the next block into `b` and prepares it; false when the
        // stream's end came instead.
        virtual bool decode(block& b) = 0;
        // Writes a sorted-back block; returns the bytes written.
        virtual std::uint64_t output(block& b, stream::output& out) = 0;

    protected:
        ~source() = default;
    };

    pipeline();
    ~pipeline() { worker_.wait(); }  // before the blocks it may be walking go

    // A block left walking by a stream that failed is dropped.
    void start() {
        worker_.wait();
        walking_ = nullptr;
    }
    // Decodes, sorts back and writes blocks until at least `limit` bytes
    // were written or the stream's end came (`ended`); returns the bytes
    // written. `beside`: on the worker (when useful, see worker.h).
    std::uint64_t produce(source& from, stream::output& out, std::uint64_t limit, bool beside, unsigned at_once,
                          bool& ended);

private:
    // Blocks decoded and sorted back together: one or two.
    struct batch {
        block* blocks[2] = {nullptr, nullptr};
        unsigned count = 0;
    };
    bool decode_batch(source& from, batch& into, unsigned at_once);
    static void reserve_ahead(batch& b);
    static std::uint64_t output_batch(source& from, batch& b, stream::output& out);
    static void walk_batch(void* b) noexcept;
    std::uint64_t produce_in_turn(source& from, stream::output& out, std::uint64_t limit, unsigned at_once,
                                  bool& ended);
    std::uint64_t produce_beside(source& from, stream::output& out, std::uint64_t limit, bool& ended);

    block blocks_[2];
    batch batches_[2];
    // The batch the worker is walking, if any; the worker is declared last,
    // so it ends (waiting for that walk) before the blocks go.
    batch* walking_ = nullptr;
    worker worker_;
};

}  // namespace algorithm::block_sort
