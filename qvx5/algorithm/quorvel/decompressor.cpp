// The Quorvel engine; docs/qvx5.md describes the stream. Sections:
// arithmetic decoding, blocks (the move-to-front block), the stream.
//
// Why it is fast: input is read where it lies (the source's peek() view)
// into a 64-bit bit buffer, eight bytes per load
// (foundation/algorithm/msb_bit_input.h); the coder takes all the
// bits one renormalisation needs at once (counted with one leading-zero
// count) instead of one at a time. Sorting blocks back, the run-length
// stage and the worker beside the decoding are the block-sorting decoders'
// shared stages (foundation/algorithm/block_sort.h). Output is staged in
// 64 KiB and folded into the CRC-32 there.
#include "qvx5/algorithm/quorvel/decompressor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "foundation/algorithm/block_sort.h"
#include "foundation/algorithm/msb_bit_input.h"
#include "foundation/stream/crc32.h"
#include "foundation/un/exception.h"
#include "qvx5/algorithm/quorvel/model.h"

namespace algorithm::bwt {

// The selector model and the seven value models of one block, with the
// value they decode next; rebuilt (reset) for every block.
struct decompressor_mtf_model {
    quorvel::block_models models;
};

}  // namespace algorithm::bwt

namespace algorithm::quorvel {

namespace {

constexpr const char* where = "algorithm::quorvel::decompressor";

[[noreturn]] void fail(const char* what) { throw algorithm::exception(what, where); }
[[noreturn]] void fail_overrun() { fail("block overrun"); }

// A stream ending early is padded with "-1 bits" (code = 2 × code - 1), as
// the format's own decoder does; an encoder that writes only part of its
// final 26-bit window needs at most 26 of them. More means the data were cut.
constexpr unsigned missing_bits_allowed = 32;

constexpr std::uint32_t staging_size = 65536;
// Two blocks are decoded before they are sorted back together while that
// costs at most 2 × 5 × 2^22 bytes (40 MiB); larger blocks go one by one.
constexpr unsigned largest_paired_exponent = 22;
// With a worker, two blocks are in flight (2 × 11 × 2^20 bytes, 22 MiB, at
// the encoder's default blocks of 2^20, with the room their runs are undone
// into); larger blocks decode in turn.
constexpr unsigned largest_piped_exponent = 20;

}  // namespace

// The engine's small members are defined inline: the compiler inlines every
// call anyway, and an out-of-line copy that nothing calls would still be
// linked into the stub.
class decompressor::engine final : block_sort::pipeline::source {
public:
    engine() : staging_(std::make_unique_for_overwrite<std::uint8_t[]>(staging_size)) {}

    void start(stream::input& in) {
        pipeline_.start();
        input_.start(in);
        missing_ = 0;
        crc_ = stream::crc32::preset;
        state_ = state::header;
    }

    std::uint64_t produce(stream::output& out, std::uint64_t limit);

private:
    // ---- Arithmetic decoding ---------------------------------------------------------
    //
    // The coder's state is the range, the code and the bit buffer. Between
    // blocks it lives in the engine (range_, code_, input_); a block is
    // decoded with a copy in locals, which stay in registers through the
    // block's whole chain of symbols, and written back at its end.
    struct coder {
        std::uint32_t range;
        std::uint32_t code;
        std::uint64_t bits;
        unsigned count;
    };
    coder load() const { return {range_, code_, input_.bits, input_.count}; }
    void store(const coder& c) {
        range_ = c.range;
        code_ = c.code;
        input_.bits = c.bits;
        input_.count = c.count;
    }

    void shift_in(coder& c, unsigned count);
    coder refill(coder c, unsigned count);
    void shift_in(unsigned count);
    void shift_in_slowly(unsigned count);
    unsigned decode(coder& c, frequency_model& m);
    unsigned decode(frequency_model& m) {
        coder c = load();
        const unsigned k = decode(c, m);
        store(c);
        return k;
    }
    std::uint32_t number(unsigned bits);

    // ---- Blocks -----------------------------------------------------------------------
    using block_slot = block_sort::block;

    void read_header();
    void decode_mtf_block(block_slot& slot);
    bool decode(block_slot& slot) override;
    std::uint64_t output(block_slot& slot, stream::output& out) override;
    std::uint64_t finish_stream(stream::output& out);

    algorithm::msb_bit_input input_;
    unsigned missing_ = 0;

    std::uint32_t range_ = 0;
    std::uint32_t code_ = 0;
    frequency_model bit_model_ = make_bit_model();
    bwt::decompressor_mtf_model mtf_;

    unsigned exponent_ = 0;

    std::unique_ptr<std::uint8_t[]> staging_;
    std::uint32_t crc_ = stream::crc32::preset;

    block_sort::pipeline pipeline_;  // last: it ends before what its walks use

    enum class state { header, blocks, done } state_ = state::header;
};

// ---- Arithmetic decoding -----------------------------------------------------------------

// code = code × 2^count + the next count bits (count at most 26).
inline void decompressor::engine::shift_in(coder& c, unsigned count) {
    if (c.count < count) {
        c = refill(c, count);
        return;
    }
    c.count -= count;
    c.code = c.code << count | (std::uint32_t(c.bits >> c.count) & ((1u << count) - 1));
}

// The same once the buffer runs short, on the engine's own state.
decompressor::engine::coder decompressor::engine::refill(coder c, unsigned count) {
    store(c);
    shift_in(count);
    return load();
}

void decompressor::engine::shift_in(unsigned count) {
    if (input_.count < count) {
        input_.fill();
        if (input_.count < count) {
            shift_in_slowly(count);
            return;
        }
    }
    input_.count -= count;
    code_ = code_ << count | (std::uint32_t(input_.bits >> input_.count) & ((1u << count) - 1));
}

void decompressor::engine::shift_in_slowly(unsigned count) {
    for (; count != 0; --count) {
        if (input_.count != 0) {
            --input_.count;
            code_ = code_ << 1 | (std::uint32_t(input_.bits >> input_.count) & 1);
        } else {
            if (++missing_ > missing_bits_allowed)
                fail("unexpected end of compressed data");
            code_ = (code_ << 1) - 1;
        }
    }
}

inline unsigned decompressor::engine::decode(coder& c, frequency_model& m) {
    const std::uint32_t total = m.total;
    const std::uint32_t scale = c.range / total;
    // The symbol whose interval holds code / scale, the last one when that
    // reaches past the total. Compared as scale × cumulative <= code (no
    // product passes the range, below 2^26), so one division per symbol.
    const unsigned last = m.n - 1;
    unsigned k = 0;
    std::uint32_t cumulative = m.freq[0];
    // Four symbols at a step where the walk would pass all four (the large
    // value models, whose symbols lie far in), then one at a time.
    if (last >= 31) {
        while (k + 4 <= last) {
            const std::uint32_t fourth = cumulative + m.freq[k + 1] + m.freq[k + 2] + m.freq[k + 3];
            if (scale * fourth > c.code)
                break;
            cumulative = fourth + m.freq[k + 4];
            k += 4;
        }
    }
    while (k != last && scale * cumulative <= c.code)
        cumulative += m.freq[++k];
    const std::uint32_t low = cumulative - m.freq[k];
    c.code -= scale * low;
    c.range = cumulative < total ? scale * m.freq[k] : c.range - scale * low;
    if (c.range <= renormalise_at) {
        // Doublings until the range is above 2^24 again (at most 11: the
        // range is at least the scale, 2^14).
        unsigned shift = unsigned(std::countl_zero(c.range)) - (31 - (precision - 2));
        if (c.range << shift == renormalise_at)
            ++shift;
        c.range <<= shift;
        shift_in(c, shift);
    }
    m.update(k);
    return k;
}

// A number of `bits` bits, least significant first, from the bit model.
inline std::uint32_t decompressor::engine::number(unsigned bits) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < bits; ++i)
        value |= std::uint32_t(decode(bit_model_)) << i;
    return value;
}

// ---- Blocks --------------------------------------------------------------------------------

void decompressor::engine::read_header() {
    range_ = initial_range;
    code_ = 0;
    shift_in(precision);
    bit_model_.reset();
    const std::uint32_t first = number(8);
    const std::uint32_t second = number(8);
    const unsigned exponent = number(block_exponent_bits) + smallest_block_exponent;
    if (first != magic_first || second != magic_second || exponent > largest_block_exponent)
        fail("not a compressed stream");
    // The arrays grow with the blocks met (grow_block); a later stream with
    // smaller blocks keeps them.
    exponent_ = exponent;
}

// Decodes selectors and values into the block array, undoing move-to-front
// and zero runs; sets the block's length.
void decompressor::engine::decode_mtf_block(block_slot& slot) {
    block_models& models = mtf_.models;
    models.reset();
    std::array<std::uint8_t, 256> table;
    for (unsigned i = 0; i < 256; ++i)
        table[i] = std::uint8_t(i);
    const std::uint32_t size = 1u << exponent_;
    std::uint32_t length = 0;
    // In locals too: a byte stored through a pointer may alias anything.
    std::uint8_t* bytes = slot.bytes.get();
    std::uint32_t capacity = slot.capacity;
    coder c = load();

    unsigned s = decode(c, models.selector);
    for (;;) {
        if (s == selector_end) {
            store(c);
            slot.length = length;
            return;
        }
        if (length == size)
            fail_overrun();
        if (s <= selector_run_two) {
            // Digits 1 (selector 0) and 2 (selector 1) of the run length in
            // bijective base 2; the length is checked as it grows, so the
            // weight stays small.
            std::uint64_t run = 0;
            std::uint64_t weight = 1;
            do {
                run += weight << s;
                weight <<= 1;
                if (run > size - length)
                    fail_overrun();
                s = decode(c, models.selector);
            } while (s <= selector_run_two);
            if (length + run > capacity) {
                block_sort::grow(slot, length + run);
                bytes = slot.bytes.get();
                capacity = slot.capacity;
            }
            std::memset(bytes + length, table[0], std::size_t(run));
            length += std::uint32_t(run);
            continue;
        }
        std::uint8_t byte;
        if (s == selector_one) {
            byte = table[1];
            table[1] = table[0];
        } else {
            const unsigned v = (1u << (s - 2)) + decode(c, models.value[s - first_value_selector]);
            byte = table[v];
            std::memmove(table.data() + 1, table.data(), v);
        }
        table[0] = byte;
        if (length == capacity) {
            block_sort::grow(slot, length + 1);
            bytes = slot.bytes.get();
            capacity = slot.capacity;
        }
        bytes[length++] = byte;
        s = decode(c, models.selector);
    }
}

// ---- The stream ------------------------------------------------------------------------
//
// Blocks go through the shared pipeline (block_sort.h): beside a worker
// for blocks of up to 2^20 bytes, in pairs in turn up to 2^22 (to bound
// memory), one by one above.

inline std::uint64_t decompressor::engine::produce(stream::output& out, std::uint64_t limit) {
    if (state_ == state::done)
        return stream::unknown;
    if (state_ == state::header) {
        read_header();
        state_ = state::blocks;
    }
    bool ended;
    const std::uint64_t written = pipeline_.produce(*this, out, limit, exponent_ <= largest_piped_exponent,
                                                    exponent_ <= largest_paired_exponent ? 2 : 1, ended);
    return ended ? written + finish_stream(out) : written;
}

std::uint64_t decompressor::engine::output(block_slot& slot, stream::output& out) {
    if (slot.randomised)
        flip_randomised(slot.bytes.get(), slot.length);
    const std::uint64_t made = block_sort::undo_runs(
        slot, staging_.get(), staging_size, [&](const std::uint8_t* data, std::uint32_t count) {
            crc_ = stream::crc32::fold(crc_, data, count);
            out.write(data, count);
        });
    if (made == ~std::uint64_t(0))
        fail_overrun();  // the count would lie past the block
    return made;
}

std::uint64_t decompressor::engine::finish_stream(stream::output& out) {
    const std::uint32_t expected = number(32);
    input_.finish();
    state_ = state::done;
    out.flush();
    if (expected != ~crc_)
        fail("CRC checksum mismatch; output data is invalid");
    return 0;
}

// The next block, decoded and checked; false at the stream's end flag.
bool decompressor::engine::decode(block_slot& slot) {
    if (decode(bit_model_) == 1)
        return false;
    slot.randomised = decode(bit_model_) == 1;
    slot.primary = number(exponent_);
    decode_mtf_block(slot);
    if (!block_sort::prepare(slot))
        fail_overrun();
    return true;
}

decompressor::decompressor() : engine_(std::make_unique<engine>()) {}
decompressor::~decompressor() = default;

void decompressor::start(stream::input& source) {
    algorithm::decompressor::start(source);
    engine_->start(source);
}

std::uint64_t decompressor::produce(stream::output& target, std::uint64_t limit) {
    return engine_->produce(target, limit);
}

}  // namespace algorithm::quorvel
