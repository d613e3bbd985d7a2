// The Quorvel engine; docs/qvx5.md describes the stream. Sections: input
// bitstream, arithmetic decoding, the move-to-front block, the inverse
// block sort, run-length output, the stream.
//
// Why it is fast: input is read where it lies (the source's peek() view)
// into a 64-bit bit buffer, eight bytes per load; the coder takes all the
// bits one renormalisation needs at once (counted with one leading-zero
// count) instead of one at a time. The inverse block sort keeps each byte
// beside the index of its successor in one 32-bit word (a block index has
// at most 24 bits), so walking the block costs one memory access per byte;
// those accesses miss the cache, so it cuts each block's walk into sixteen
// pieces walked side by side, whose misses overlap; with a second processor
// a worker walks the blocks while the next are decoded (The stream, below). Output is staged in 64 KiB and
// folded into the CRC-32 there.
#include "qvx5/algorithm/quorvel/decompressor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "foundation/algorithm/worker.h"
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

constexpr std::uint32_t view_size = 65536;
constexpr std::uint32_t staging_size = 65536;
// Room left in the staging buffer before a byte and its run (1 + 255).
constexpr std::uint32_t staging_slack = 256;
// The block array starts this small and doubles up to the block size, so a
// stream that declares large blocks but holds little costs little.
constexpr std::uint32_t first_capacity = 1u << 16;
// Two blocks are decoded before they are sorted back together while that
// costs at most 2 × 5 × 2^22 bytes (40 MiB); larger blocks go one by one.
constexpr unsigned largest_paired_exponent = 22;
// With a worker, two blocks are in flight (2 × 9 × 2^20 bytes, 18 MiB, at
// the encoder's default blocks of 2^20); larger blocks decode in turn.
constexpr unsigned largest_piped_exponent = 20;

}  // namespace

// The engine's small members are defined inline: the compiler inlines every
// call anyway, and an out-of-line copy that nothing calls would still be
// linked into the stub.
class decompressor::engine {
public:
    engine() : staging_(std::make_unique_for_overwrite<std::uint8_t[]>(staging_size)) {}

    void start(stream::input& in) {
        // A block left walking by a stream that failed is dropped.
        worker_.wait();
        walking_ = nullptr;
        in_ = &in;
        view_ = nullptr;
        view_length_ = position_ = 0;
        ended_ = false;
        bits_ = 0;
        bit_count_ = 0;
        missing_ = 0;
        crc_ = stream::crc32::preset;
        state_ = state::header;
    }

    std::uint64_t produce(stream::output& out, std::uint64_t limit);
    // Waits for the worker before the blocks it may be walking go.
    ~engine() { worker_.wait(); }

private:
    // ---- Input bitstream ---------------------------------------------------------
    //
    // bits_ holds bit_count_ unread bits in its low end, the oldest highest
    // (the stream is read most significant bit first); bytes are loaded
    // from the view at position_, and the view is consumed when the next
    // one is fetched.
    void fetch();
    void fill();
    void finish_input();

    // ---- Arithmetic decoding ---------------------------------------------------------
    void shift_in(unsigned count);
    void shift_in_slowly(unsigned count);
    unsigned decode(frequency_model& m);
    std::uint32_t number(unsigned bits);

    // ---- Blocks -----------------------------------------------------------------------
    //
    // A block's array holds the move-to-front output, then in place the
    // sorted-back block; its transformation vector the successor of every
    // row, then scratch space for the walks. Both are kept for later blocks
    // and streams.
    struct block_slot {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::uint32_t capacity = 0;
        std::unique_ptr<std::uint32_t[]> vector;
        std::uint32_t vector_capacity = 0;
        std::uint32_t length = 0;
        std::uint32_t primary = 0;
        bool randomised = false;
        // The walk's first step: the row it leads to above its byte.
        std::uint32_t forward = 0;
    };

    void read_header();
    void decode_mtf_block(block_slot& slot);
    static void grow_block(block_slot& slot, std::uint64_t needed);
    void prepare_sort(block_slot& slot);
    static void build_vector(block_slot& slot);
    static void walk(block_slot* const* slots, unsigned count);
    static void walk_block(block_slot& slot);
    std::uint64_t run_length_output(const block_slot& slot, stream::output& out);
    std::uint64_t output_block(block_slot& slot, stream::output& out);
    std::uint64_t produce_in_turn(stream::output& out, std::uint64_t limit);
    std::uint64_t produce_beside(stream::output& out, std::uint64_t limit);
    std::uint64_t finish_stream(stream::output& out);
    // Blocks decoded and sorted back together: one or two slots.
    struct batch {
        block_slot* slots[2] = {nullptr, nullptr};
        unsigned count = 0;
    };
    bool decode_batch(batch& into, unsigned at_once);
    std::uint64_t output_batch(batch& b, stream::output& out);
    static void walk_batch(void* b) noexcept;
    void flush_staging(std::uint32_t count, stream::output& out);

    stream::input* in_ = nullptr;
    const std::uint8_t* view_ = nullptr;
    std::size_t view_length_ = 0;
    std::size_t position_ = 0;
    bool ended_ = false;
    std::uint64_t bits_ = 0;
    unsigned bit_count_ = 0;
    unsigned missing_ = 0;

    std::uint32_t range_ = 0;
    std::uint32_t code_ = 0;
    frequency_model bit_model_ = make_bit_model();
    bwt::decompressor_mtf_model mtf_;

    unsigned exponent_ = 0;
    // Two batches: one decoded while the other is sorted back (a pair each
    // in turn, one block each beside the worker).
    std::array<block_slot, 2> slots_;
    std::array<batch, 2> batches_;

    std::unique_ptr<std::uint8_t[]> staging_;
    std::uint32_t crc_ = stream::crc32::preset;

    // The block the worker is walking, if any; the worker is declared last,
    // so it ends (waiting for that walk) before the blocks go.
    batch* walking_ = nullptr;
    algorithm::worker worker_;

    enum class state { header, blocks, done } state_ = state::header;
};

// ---- Input bitstream ---------------------------------------------------------------

inline void decompressor::engine::fetch() {
    in_->consume(std::uint32_t(position_));
    const stream::block view = in_->peek(view_size);
    view_ = view.data();
    view_length_ = view.size();
    position_ = 0;
    ended_ = view.empty();
}

// Tops the bit buffer up to at least 56 bits, or with whatever is left.
void decompressor::engine::fill() {
    while (bit_count_ < 56) {
        if (view_length_ - position_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, view_ + position_, 8);
            if constexpr (std::endian::native == std::endian::little)
                word = __builtin_bswap64(word);
            const unsigned bytes = (63 - bit_count_) >> 3;
            bits_ = bits_ << (8 * bytes) | word >> (64 - 8 * bytes);
            bit_count_ += 8 * bytes;
            position_ += bytes;
            return;
        }
        if (position_ == view_length_) {
            if (ended_)
                return;
            fetch();
            continue;
        }
        bits_ = bits_ << 8 | view_[position_++];
        bit_count_ += 8;
    }
}

// The stream has ended: leaves the whole bytes loaded but not used to
// whoever reads the source next (as far as they are still in the view).
inline void decompressor::engine::finish_input() {
    const std::size_t unused = std::min<std::size_t>(bit_count_ / 8, position_);
    in_->consume(std::uint32_t(position_ - unused));
    view_ = nullptr;
    view_length_ = position_ = 0;
    bit_count_ = 0;
}

// ---- Arithmetic decoding -----------------------------------------------------------------

// code = code × 2^count + the next count bits (count at most 26).
void decompressor::engine::shift_in(unsigned count) {
    if (bit_count_ < count) {
        fill();
        if (bit_count_ < count) {
            shift_in_slowly(count);
            return;
        }
    }
    bit_count_ -= count;
    code_ = code_ << count | (std::uint32_t(bits_ >> bit_count_) & ((1u << count) - 1));
}

void decompressor::engine::shift_in_slowly(unsigned count) {
    for (; count != 0; --count) {
        if (bit_count_ != 0) {
            --bit_count_;
            code_ = code_ << 1 | (std::uint32_t(bits_ >> bit_count_) & 1);
        } else {
            if (++missing_ > missing_bits_allowed)
                fail("unexpected end of compressed data");
            code_ = (code_ << 1) - 1;
        }
    }
}

inline unsigned decompressor::engine::decode(frequency_model& m) {
    const std::uint32_t total = m.total;
    const std::uint32_t scale = range_ / total;
    // The symbol whose interval holds code / scale, the last one when that
    // reaches past the total. Compared as scale × cumulative <= code (no
    // product passes the range, below 2^26), so one division per symbol.
    const unsigned last = m.n - 1;
    unsigned k = 0;
    std::uint32_t cumulative = m.freq[0];
    while (k != last && scale * cumulative <= code_)
        cumulative += m.freq[++k];
    const std::uint32_t low = cumulative - m.freq[k];
    code_ -= scale * low;
    range_ = cumulative < total ? scale * m.freq[k] : range_ - scale * low;
    if (range_ <= renormalise_at) {
        // Doublings until the range is above 2^24 again (at most 11: the
        // range is at least the scale, 2^14).
        unsigned shift = unsigned(std::countl_zero(range_)) - (31 - (precision - 2));
        if (range_ << shift == renormalise_at)
            ++shift;
        range_ <<= shift;
        shift_in(shift);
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

void decompressor::engine::grow_block(block_slot& slot, std::uint64_t needed) {
    std::uint32_t capacity = std::max(slot.capacity, first_capacity);
    while (capacity < needed)
        capacity *= 2;
    auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (slot.capacity != 0)
        std::memcpy(bigger.get(), slot.bytes.get(), slot.capacity);
    slot.bytes = std::move(bigger);
    slot.capacity = capacity;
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

    unsigned s = decode(models.selector);
    for (;;) {
        if (s == selector_end) {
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
                s = decode(models.selector);
            } while (s <= selector_run_two);
            if (length + run > slot.capacity)
                grow_block(slot, length + run);
            std::memset(slot.bytes.get() + length, table[0], std::size_t(run));
            length += std::uint32_t(run);
            continue;
        }
        const unsigned v = s == selector_one ? 1 : (1u << (s - 2)) + decode(models.value[s - first_value_selector]);
        const std::uint8_t byte = table[v];
        std::memmove(table.data() + 1, table.data(), v);
        table[0] = byte;
        if (length == slot.capacity)
            grow_block(slot, length + 1);
        slot.bytes[length++] = byte;
        s = decode(models.selector);
    }
}

// Sorting a block back (its first `length` bytes, in place) from row
// `primary`, the unrotated block, is a walk through each row's successor:
// each vector entry holds the row it leads to above the row's byte.
// prepare_sort checks the block and makes room (on the decoding thread: it
// may raise); build_vector, called by walk() on whichever thread walks,
// builds the vector and the walk's first step.
//
// One walk waits on memory at every step, so walk() runs `walks` of them
// side by side: the rows' cycle is cut at evenly spaced rows (marked in a
// bitmap), each piece is walked into scratch space (the vector's second
// half) until it meets the next mark, and the pieces are then joined in
// the cycle's order. A piece longer than its share of the scratch space is
// finished while joining.
void decompressor::engine::prepare_sort(block_slot& slot) {
    if (slot.length != 0 && slot.primary >= slot.length)
        fail_overrun();
    if (slot.vector_capacity < slot.length) {
        slot.vector.reset();
        slot.vector = std::make_unique_for_overwrite<std::uint32_t[]>(2 * std::size_t(slot.capacity));
        slot.vector_capacity = slot.capacity;
    }
}

void decompressor::engine::build_vector(block_slot& slot) {
    const std::uint32_t length = slot.length;
    const std::uint8_t* const block = slot.bytes.get();
    std::array<std::uint32_t, 256> counts{};
    for (std::uint32_t i = 0; i < length; ++i)
        ++counts[block[i]];
    std::uint32_t start = 0;
    for (std::uint32_t& c : counts) {
        const std::uint32_t n = c;
        c = start;
        start += n;
    }
    std::uint32_t* const next = slot.vector.get();
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t c = block[i];
        next[counts[c]++] = i << 8 | c;
    }
    slot.forward = next[slot.primary];
}

namespace {

// Sixteen walks keep enough memory loads in flight; more gain nothing.
constexpr unsigned walks = 16;

}  // namespace

void decompressor::engine::walk(block_slot* const* slots, unsigned count) {
    for (unsigned n = 0; n < count; ++n) {
        if (slots[n]->length != 0) {
            build_vector(*slots[n]);
            walk_block(*slots[n]);
        }
    }
}

void decompressor::engine::walk_block(block_slot& s) {
    const std::uint32_t length = s.length;
    const std::uint32_t* const next = s.vector.get();
    std::uint8_t* const out = s.bytes.get();
    std::uint32_t entry = s.forward;
    if (length < walks * 256) {
        for (std::uint32_t i = 0; i < length; ++i) {
            out[i] = std::uint8_t(entry);
            entry = next[entry >> 8];
        }
        return;
    }
    std::uint8_t* const scratch = reinterpret_cast<std::uint8_t*>(s.vector.get() + s.vector_capacity);
    const std::size_t bitmap_bytes = length / 8 + 1;
    std::uint8_t* const marks = scratch + 4 * std::size_t(s.vector_capacity) - bitmap_bytes;
    std::memset(marks, 0, bitmap_bytes);
    const std::uint32_t share = std::uint32_t((4 * std::size_t(s.vector_capacity) - bitmap_bytes) / walks);
    struct piece {
        std::uint32_t row;    // where it starts
        std::uint32_t entry;  // the next step
        std::uint8_t* at;
        std::uint8_t* end;
        unsigned to;          // the piece its end leads to
        bool open;
    };
    std::array<piece, walks> p;
    auto marked = [&](std::uint32_t row) { return (marks[row >> 3] >> (row & 7)) & 1; };
    auto piece_at = [&](std::uint32_t row) {
        unsigned k = 0;
        while (k + 1 < walks && p[k].row != row)
            ++k;
        return k;
    };
    unsigned open = 0;
    for (unsigned k = 0; k < walks; ++k) {
        // Piece 0 starts at the primary row; a cut that falls on it is left out.
        const std::uint32_t row = k == 0 ? s.primary : k * (length / walks);
        p[k] = {row, next[row], scratch + std::size_t(k) * share, scratch + std::size_t(k + 1) * share, 0,
                k == 0 || row != s.primary};
        if (p[k].open) {
            marks[row >> 3] |= std::uint8_t(1u << (row & 7));
            ++open;
        }
    }
    while (open != 0) {
        for (piece& w : p) {
            if (!w.open)
                continue;
            *w.at++ = std::uint8_t(w.entry);
            const std::uint32_t row = w.entry >> 8;
            if (marked(row)) {
                w.to = piece_at(row);
                w.open = false;
                --open;
                continue;
            }
            w.entry = next[row];
            if (w.at == w.end) {
                w.to = walks;  // unfinished
                w.open = false;
                --open;
            }
        }
    }
    std::uint32_t done = 0;
    unsigned joined = 0;  // one bit per piece
    for (unsigned k = 0; done < length && !(joined >> k & 1);) {
        joined |= 1u << k;
        piece& w = p[k];
        const std::uint8_t* const first = scratch + std::size_t(k) * share;
        const std::uint32_t n = std::min(std::uint32_t(w.at - first), length - done);
        std::memcpy(out + done, first, n);
        done += n;
        if (w.to == walks) {
            for (entry = w.entry; done < length;) {
                out[done++] = std::uint8_t(entry);
                const std::uint32_t row = entry >> 8;
                if (marked(row)) {
                    w.to = piece_at(row);
                    break;
                }
                entry = next[row];
            }
        }
        k = w.to;
        if (k >= walks)
            break;
    }
    // The walk came back to the primary row early: the rows form several
    // cycles (a block that repeats itself, or damage), and a walk from
    // the primary row goes round its cycle again.
    while (done < length) {
        const std::uint32_t n = std::min(done, length - done);
        std::memcpy(out + done, out, n);
        done += n;
    }
}

inline void decompressor::engine::flush_staging(std::uint32_t count, stream::output& out) {
    crc_ = stream::crc32::fold(crc_, staging_.get(), count);
    out.write(staging_.get(), count);
}

// Four equal bytes in a row are followed by a count of further copies.
std::uint64_t decompressor::engine::run_length_output(const block_slot& slot, stream::output& out) {
    const std::uint32_t length = slot.length;
    const std::uint8_t* const block = slot.bytes.get();
    std::uint8_t* const staging = staging_.get();
    std::uint64_t written = 0;
    std::uint32_t n = 0;
    unsigned previous = 0;
    unsigned same = 0;
    for (std::uint32_t i = 0; i < length;) {
        const std::uint8_t c = block[i++];
        staging[n++] = c;
        if (c == previous) {
            if (++same > 3) {
                if (i == length)
                    fail_overrun();  // the count would lie past the block
                const unsigned r = block[i++];
                std::memset(staging + n, c, r);
                n += r;
                same = 0;
            }
        } else {
            same = 1;
            previous = c;
        }
        if (n > staging_size - staging_slack) {
            flush_staging(n, out);
            written += n;
            n = 0;
        }
    }
    if (n != 0)
        flush_staging(n, out);
    return written + n;
}

// ---- The stream ------------------------------------------------------------------------
//
// Decoding a block's symbols is one long chain through the arithmetic
// decoder; sorting it back is independent of every other block. With a
// second processor the two run side by side (produce_beside): the worker
// walks a block while this thread writes the block before and decodes the
// next one (a block at a time, so the pipe fills and drains in one block's
// time), and every stream and file is touched by this thread alone. Output
// and errors come in the order of the one-thread path (produce_in_turn): a
// block that fails to decode is raised only after every block before it
// has been written. Blocks above 2^20 bytes (to bound memory) and
// one-processor machines take the one-thread path.

inline std::uint64_t decompressor::engine::produce(stream::output& out, std::uint64_t limit) {
    if (state_ == state::done)
        return stream::unknown;
    if (state_ == state::header) {
        read_header();
        state_ = state::blocks;
    }
    if (exponent_ <= largest_piped_exponent && worker::useful())
        return produce_beside(out, limit);
    return produce_in_turn(out, limit);
}

std::uint64_t decompressor::engine::output_block(block_slot& slot, stream::output& out) {
    if (slot.randomised)
        flip_randomised(slot.bytes.get(), slot.length);
    return run_length_output(slot, out);
}

std::uint64_t decompressor::engine::finish_stream(stream::output& out) {
    const std::uint32_t expected = number(32);
    finish_input();
    state_ = state::done;
    out.flush();
    if (expected != ~crc_)
        fail("CRC checksum mismatch; output data is invalid");
    return 0;
}

// Decodes up to `at_once` blocks into the batch; true when the stream's
// end flag came instead of a block. A damaged block raises after the whole
// blocks before it in the batch were sorted back and written.
bool decompressor::engine::decode_batch(batch& into, unsigned at_once) {
    into.count = 0;
    while (into.count < at_once) {
        if (decode(bit_model_) == 1)
            return true;
        block_slot& slot = *into.slots[into.count];
        slot.randomised = decode(bit_model_) == 1;
        slot.primary = number(exponent_);
        decode_mtf_block(slot);
        prepare_sort(slot);
        ++into.count;
    }
    return false;
}

std::uint64_t decompressor::engine::output_batch(batch& b, stream::output& out) {
    std::uint64_t written = 0;
    for (unsigned n = 0; n < b.count; ++n)
        written += output_block(*b.slots[n], out);
    b.count = 0;
    return written;
}

void decompressor::engine::walk_batch(void* b) noexcept {
    batch& one = *static_cast<batch*>(b);
    walk(one.slots, one.count);
}

std::uint64_t decompressor::engine::produce_in_turn(stream::output& out, std::uint64_t limit) {
    const unsigned at_once = exponent_ <= largest_paired_exponent ? 2 : 1;
    batch& b = batches_[0];
    b.slots[0] = &slots_[0];
    b.slots[1] = &slots_[1];
    std::uint64_t written = 0;
    do {
        bool last;
        try {
            last = decode_batch(b, at_once);
        } catch (...) {
            walk(b.slots, b.count);
            output_batch(b, out);
            out.flush();
            throw;
        }
        walk(b.slots, b.count);
        written += output_batch(b, out);
        if (last)
            return written + finish_stream(out);
    } while (written < limit);
    out.flush();
    return written;
}

std::uint64_t decompressor::engine::produce_beside(stream::output& out, std::uint64_t limit) {
    batches_[0].slots[0] = &slots_[0];
    batches_[1].slots[0] = &slots_[1];
    std::uint64_t written = 0;
    do {
        batch& next = walking_ == &batches_[0] ? batches_[1] : batches_[0];
        bool last;
        try {
            last = decode_batch(next, 1);
        } catch (...) {
            // The blocks before the damaged one are written first, as in turn.
            if (batch* const done = walking_) {
                worker_.wait();
                walking_ = nullptr;
                output_batch(*done, out);
            }
            walk(next.slots, next.count);
            output_batch(next, out);
            out.flush();
            throw;
        }
        batch* const done = walking_;
        if (done != nullptr) {
            worker_.wait();
            walking_ = nullptr;
        }
        if (next.count != 0) {
            walking_ = &next;
            worker_.start(walk_batch, &next);
        }
        if (done != nullptr)
            written += output_batch(*done, out);
        if (last) {
            if (walking_ != nullptr) {
                worker_.wait();
                walking_ = nullptr;
                written += output_batch(next, out);
            }
            return written + finish_stream(out);
        }
    } while (written < limit);
    out.flush();
    return written;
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
