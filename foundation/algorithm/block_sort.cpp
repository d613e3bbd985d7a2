// The shared block-sorting stages; block_sort.h explains them.
#include "foundation/algorithm/block_sort.h"

#include <algorithm>
#include <array>

namespace algorithm::block_sort {

namespace {

constexpr std::uint32_t first_capacity = 1u << 16;
// Sixteen walks keep enough memory loads in flight; more gain nothing.
constexpr unsigned walks = 16;
// The cycle is cut into four times as many pieces, taken by the walks in
// turn: pieces between random rows differ widely in length, and with one
// piece per walk the longest few were walked alone at the end.
constexpr unsigned pieces = 64;

}  // namespace

void grow(block& b, std::uint64_t needed) {
    std::uint32_t capacity = std::max(b.capacity, first_capacity);
    while (capacity < needed)
        capacity *= 2;
    auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (b.capacity != 0)
        std::memcpy(bigger.get(), b.bytes.get(), b.capacity);
    b.bytes = std::move(bigger);
    b.capacity = capacity;
}

// ---- Sorting back ------------------------------------------------------------------
//
// Sorting a block back (its first `length` bytes, in place) from row
// `primary`, the unrotated block, is a walk through each row's successor:
// each vector entry holds the row it leads to above the row's byte.
// prepare checks the block and makes room (on the decoding thread);
// build_vector, called by sort_back on whichever thread walks, builds the
// vector and the walk's first step.
//
// One walk waits on memory at every step, so sort_back runs `walks` of them
// side by side: the rows' cycle is cut at evenly spaced rows (marked in a
// bitmap) into `pieces` pieces; each walk takes the next piece not yet
// taken and walks it into its share of the scratch space (the vector's
// second half) until it meets the next mark, and the pieces are then
// joined in the cycle's order. A piece whose walk's share ran out, or that
// no walk took, is finished while joining.
bool prepare(block& b) {
    if (b.length != 0 && b.primary >= b.length)
        return false;
    if (b.vector_capacity < b.length) {
        b.vector.reset();
        b.vector = std::make_unique_for_overwrite<std::uint32_t[]>(2 * std::size_t(b.capacity));
        b.vector_capacity = b.capacity;
    }
    return true;
}

namespace {

void build_vector(block& slot) {
    const std::uint32_t length = slot.length;
    const std::uint8_t* const bytes = slot.bytes.get();
    // Counted in four tables, a quarter of the bytes each: a sorted block
    // is full of runs, and one table would make each count of a run wait
    // for the one before it.
    std::array<std::array<std::uint32_t, 256>, 4> quarters{};
    std::uint32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        ++quarters[0][bytes[i]];
        ++quarters[1][bytes[i + 1]];
        ++quarters[2][bytes[i + 2]];
        ++quarters[3][bytes[i + 3]];
    }
    for (; i < length; ++i)
        ++quarters[0][bytes[i]];
    std::array<std::uint32_t, 256> counts;
    for (unsigned c = 0; c < 256; ++c)
        counts[c] = quarters[0][c] + quarters[1][c] + quarters[2][c] + quarters[3][c];
    std::uint32_t start = 0;
    for (std::uint32_t& c : counts) {
        const std::uint32_t n = c;
        c = start;
        start += n;
    }
    std::uint32_t* const next = slot.vector.get();
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t c = bytes[i];
        next[counts[c]++] = i << 8 | c;
    }
    slot.forward = next[slot.primary];
}

void walk_block(block& s) {
    const std::uint32_t length = s.length;
    const std::uint32_t* const next = s.vector.get();
    std::uint8_t* const out = s.bytes.get();
    std::uint32_t entry = s.forward;
    if (length < pieces * 256) {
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
    // A piece not walked to its end (its walk's share of the scratch space
    // ran out, or no walk took it) keeps the entry it goes on from, and
    // `to` == pieces; the join finishes it.
    struct piece {
        std::uint32_t row;    // where it starts
        std::uint32_t entry;  // the next step, while unfinished
        const std::uint8_t* first = nullptr;
        std::uint32_t count = 0;
        unsigned to = pieces;  // the piece its end leads to
        bool used;             // false: a cut that fell on the primary row
    };
    struct walk {
        std::uint32_t entry;
        std::uint8_t* at;
        std::uint8_t* end;
        unsigned piece;
        bool open;
    };
    std::array<piece, pieces> p;
    auto marked = [&](std::uint32_t row) { return (marks[row >> 3] >> (row & 7)) & 1; };
    auto piece_at = [&](std::uint32_t row) {
        unsigned k = 0;
        while (k + 1 < pieces && !(p[k].used && p[k].row == row))
            ++k;
        return k;
    };
    for (unsigned k = 0; k < pieces; ++k) {
        // Piece 0 starts at the primary row; a cut that falls on it is left out.
        const std::uint32_t row = k == 0 ? s.primary : k * (length / pieces);
        p[k].row = row;
        p[k].entry = next[row];
        p[k].used = k == 0 || row != s.primary;
        if (p[k].used)
            marks[row >> 3] |= std::uint8_t(1u << (row & 7));
    }
    unsigned taken = 0;
    // Starts walk w on the next piece not yet taken; false when none is left.
    auto take = [&](walk& w) {
        while (taken < pieces && !p[taken].used)
            ++taken;
        if (taken == pieces || w.at == w.end)
            return false;
        w.piece = taken++;
        w.entry = p[w.piece].entry;
        p[w.piece].first = w.at;
        return true;
    };
    std::array<walk, walks> w;
    unsigned open = 0;
    for (unsigned k = 0; k < walks; ++k) {
        w[k].at = scratch + std::size_t(k) * share;
        w[k].end = w[k].at + share;
        w[k].open = take(w[k]);
        open += w[k].open;
    }
    while (open != 0) {
        for (walk& v : w) {
            if (!v.open)
                continue;
            *v.at++ = std::uint8_t(v.entry);
            const std::uint32_t row = v.entry >> 8;
            piece& q = p[v.piece];
            if (marked(row)) {
                q.count = std::uint32_t(v.at - q.first);
                q.to = piece_at(row);
                if (!take(v)) {
                    v.open = false;
                    --open;
                }
                continue;
            }
            v.entry = next[row];
            if (v.at == v.end) {
                q.count = std::uint32_t(v.at - q.first);
                q.entry = v.entry;  // unfinished
                v.open = false;
                --open;
            }
        }
    }
    std::uint32_t done = 0;
    std::uint64_t joined = 0;  // one bit per piece
    for (unsigned k = 0; done < length && !(joined >> k & 1);) {
        joined |= std::uint64_t(1) << k;
        piece& q = p[k];
        const std::uint32_t n = std::min(q.count, length - done);
        if (n != 0)
            std::memcpy(out + done, q.first, n);
        done += n;
        if (q.to == pieces) {
            for (entry = q.entry; done < length;) {
                out[done++] = std::uint8_t(entry);
                const std::uint32_t row = entry >> 8;
                if (marked(row)) {
                    q.to = piece_at(row);
                    break;
                }
                entry = next[row];
            }
        }
        k = q.to;
        if (k >= pieces)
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

}  // namespace

void sort_back(block* const* blocks, unsigned count) {
    for (unsigned n = 0; n < count; ++n) {
        blocks[n]->ahead_length = 0;
        blocks[n]->resume = {};
        if (blocks[n]->length != 0) {
            build_vector(*blocks[n]);
            walk_block(*blocks[n]);
        }
    }
}

// ---- Undoing runs ahead --------------------------------------------------------------
//
// On the worker, after the walk: undo_runs' loop into the block's own
// `ahead` array, stopping where that has no room for one more run, or
// before a fourth equal byte whose count lies past the block (the writer
// meets it there and reports it, after the bytes before it).

namespace {

void undo_ahead(block& b) {
    const std::uint32_t length = b.length;
    const std::uint8_t* const bytes = b.bytes.get();
    std::uint8_t* const out = b.ahead.get();
    const std::uint32_t full = b.ahead_capacity - run_room;
    std::uint32_t n = 0;
    std::uint32_t i = 0;
    unsigned previous = 0;
    unsigned same = 0;
    while (i < length && n <= full) {
        const std::uint8_t c = bytes[i];
        if (c == previous && same == 3) {
            if (i + 1 == length)
                break;
            const unsigned r = bytes[i + 1];
            out[n] = c;
            std::memset(out + n + 1, c, r);
            n += 1 + r;
            i += 2;
            same = 0;
            continue;
        }
        out[n++] = c;
        ++i;
        if (c == previous) {
            ++same;
        } else {
            same = 1;
            previous = c;
        }
    }
    b.ahead_length = n;
    b.resume = {i, previous, same};
}

}  // namespace

// ---- The pipeline -----------------------------------------------------------------

pipeline::pipeline() {
    batches_[0].blocks[0] = &blocks_[0];
    batches_[1].blocks[0] = &blocks_[1];
}

std::uint64_t pipeline::produce(source& from, stream::output& out, std::uint64_t limit, bool beside,
                                unsigned at_once, bool& ended) {
    ended = false;
    if (beside && worker::useful())
        return produce_beside(from, out, limit, ended);
    return produce_in_turn(from, out, limit, at_once, ended);
}

// Decodes up to `at_once` blocks into the batch; true when the stream's
// end came instead of a block.
bool pipeline::decode_batch(source& from, batch& into, unsigned at_once) {
    into.count = 0;
    while (into.count < at_once) {
        if (!from.decode(*into.blocks[into.count]))
            return true;
        ++into.count;
    }
    return false;
}

std::uint64_t pipeline::output_batch(source& from, batch& b, stream::output& out) {
    std::uint64_t written = 0;
    for (unsigned n = 0; n < b.count; ++n)
        written += from.output(*b.blocks[n], out);
    b.count = 0;
    return written;
}

void pipeline::walk_batch(void* b) noexcept {
    batch& one = *static_cast<batch*>(b);
    sort_back(one.blocks, one.count);
    for (unsigned n = 0; n < one.count; ++n) {
        if (!one.blocks[n]->randomised)
            undo_ahead(*one.blocks[n]);
    }
}

// Room for undoing runs ahead (on this thread, where a failure to get it
// can be raised): twice the block's array, which holds a block's output
// but where long runs make it longer.
void pipeline::reserve_ahead(batch& b) {
    for (unsigned n = 0; n < b.count; ++n) {
        block& one = *b.blocks[n];
        const std::uint64_t wanted = 2 * std::uint64_t(one.capacity);
        if (one.ahead_capacity < wanted) {
            one.ahead.reset();
            one.ahead = std::make_unique_for_overwrite<std::uint8_t[]>(wanted);
            one.ahead_capacity = std::uint32_t(wanted);
        }
    }
}

std::uint64_t pipeline::produce_in_turn(source& from, stream::output& out, std::uint64_t limit, unsigned at_once,
                                        bool& ended) {
    batch& b = batches_[0];
    b.blocks[0] = &blocks_[0];
    b.blocks[1] = &blocks_[1];
    std::uint64_t written = 0;
    do {
        bool last;
        try {
            last = decode_batch(from, b, at_once);
        } catch (...) {
            sort_back(b.blocks, b.count);
            output_batch(from, b, out);
            out.flush();
            throw;
        }
        sort_back(b.blocks, b.count);
        written += output_batch(from, b, out);
        if (last) {
            ended = true;
            return written;
        }
    } while (written < limit);
    out.flush();
    return written;
}

std::uint64_t pipeline::produce_beside(source& from, stream::output& out, std::uint64_t limit, bool& ended) {
    batches_[0].blocks[0] = &blocks_[0];
    batches_[1].blocks[0] = &blocks_[1];
    std::uint64_t written = 0;
    do {
        batch& next = walking_ == &batches_[0] ? batches_[1] : batches_[0];
        bool last;
        try {
            last = decode_batch(from, next, 1);
        } catch (...) {
            // The blocks before the damaged one are written first, as in turn.
            if (batch* const done = walking_) {
                worker_.wait();
                walking_ = nullptr;
                output_batch(from, *done, out);
            }
            sort_back(next.blocks, next.count);
            output_batch(from, next, out);
            out.flush();
            throw;
        }
        batch* const done = walking_;
        if (done != nullptr) {
            worker_.wait();
            walking_ = nullptr;
        }
        if (next.count != 0) {
            reserve_ahead(next);
            walking_ = &next;
            worker_.start(walk_batch, &next);
        }
        if (done != nullptr)
            written += output_batch(from, *done, out);
        if (last) {
            if (walking_ != nullptr) {
                worker_.wait();
                walking_ = nullptr;
                written += output_batch(from, next, out);
            }
            ended = true;
            return written;
        }
    } while (written < limit);
    out.flush();
    return written;
}

}  // namespace algorithm::block_sort
