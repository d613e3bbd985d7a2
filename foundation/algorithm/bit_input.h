// algorithm::bit_input: the LSB-first bit source of the LZ77 decoders
// (Deflate, ISP), reading compressed bytes where the source holds them.
//
// It takes a view of the source's own buffer with peek() (a
// stream::buffered_input's block, or the memory of a stream::memory_input),
// walks it through a pointer into a bit buffer of one machine word, refilled
// with one unaligned word load while a word is left, and tells the source
// with consume() how far it got, once per view. No copy, no virtual call per
// byte. The 32-bit build (what recipients run) keeps a 32-bit buffer,
// because 64-bit shifts there take two instructions and two of its few
// registers; a decoder refills more often there.
//
// The state is public: a decoder's hot loop copies the bit buffer and its
// place in the view into locals (bit_input::locals), works on those and
// writes them back around the rare calls (a new view).
//
// Input that ends early is an error ("unexpected end of compressed data",
// raised as algorithm::exception with the decoder's own `where`): past the
// last input byte the bit buffer is padded with zero bytes, and consuming
// any of them raises.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/stream/input.h"

namespace algorithm {

class bit_input {
public:
    using word = std::uintptr_t;  // a machine word
    static constexpr unsigned word_bits = 8 * sizeof(word);
    static constexpr std::size_t word_bytes = sizeof(word);
    // A refill leaves at least this many bits.
    static constexpr unsigned refilled_bits = word_bits - 8;

    explicit bit_input(const char* where) : where_(where) {}

    void start(stream::input& in);

    static std::uint32_t low_bits(word bits, unsigned n) { return std::uint32_t(bits) & ((1u << n) - 1); }

    // Adds whole bytes from `in` to the bit buffer with one unaligned word
    // load (at least word_bytes must be readable at `in`); returns the bytes
    // taken. Bits above `count` may hold copies of bytes not yet counted,
    // which later refills OR in again unchanged.
    static std::size_t refill_word(word& bits, unsigned& count, const std::uint8_t* in) {
        static_assert(std::endian::native == std::endian::little, "input words load as little-endian");
        word loaded;
        std::memcpy(&loaded, in, word_bytes);
        bits |= loaded << count;
        const std::size_t taken = (word_bits - 1 - count) >> 3;
        count |= refilled_bits;
        return taken;
    }

    // Fills the bit buffer to at least refilled_bits.
    void refill() {
        if (length - position >= word_bytes)
            position += refill_word(bits, count, data + position);
        else
            refill_slow();
    }
    void refill_slow();
    unsigned take(unsigned n) {
        if (count < n)
            refill();
        const unsigned value = low_bits(bits, n);
        bits >>= n;
        count -= n;
        return value;
    }
    // Raises when padding past the end of the input has been consumed.
    void check_padding() const {
        if (overread * 8 > count)
            fail_truncated();
    }
    // Aligns to a byte boundary and returns the whole bytes still in the bit
    // buffer to the view (not yet consumed); raises if any padding had been
    // consumed.
    void return_whole_bytes();
    // Ends the stream: consumes what the bit buffer took, returning whole
    // unused bytes first, so what follows stays in the source.
    void finish();
    // The next view of the source (after consuming what was used).
    void fetch();
    [[noreturn]] void fail_truncated() const;

    // A hot loop's copy of the bit buffer and its place in the view, in the
    // loop's own local variables, which this names: the decoder's byte
    // stores through its output pointer could alias the members and force a
    // reload after each, and separate locals stay in registers (a struct
    // holding the copies was kept on the stack). save() writes them back
    // before a call that works on the bit_input itself, load() takes them up
    // again after.
    struct locals {
        word& bits;
        unsigned& count;
        const std::uint8_t*& in;   // next byte of the view for the bit buffer
        const std::uint8_t*& end;  // the view's end

        // Names the locals and loads them from the source.
        locals(word& b, unsigned& c, const std::uint8_t*& i, const std::uint8_t*& e, const bit_input& source)
            : bits(b), count(c), in(i), end(e) {
            load(source);
        }
        void load(const bit_input& source) const {
            bits = source.bits;
            count = source.count;
            in = source.data + source.position;
            end = source.data + source.length;
        }
        void save(bit_input& source) const {
            source.bits = bits;
            source.count = count;
            source.position = std::size_t(in - source.data);
        }
        std::size_t left() const { return std::size_t(end - in); }
        // One word load: at least word_bytes must be left.
        void refill() const { in += refill_word(bits, count, in); }
        // Fills to at least refilled_bits: from the view while a word is
        // left, else through the source's slow path (a new view, the padding
        // past the end and its check).
        void fill(bit_input& source) const {
            if (left() >= word_bytes) [[likely]] {
                refill();
            } else {
                save(source);
                source.refill_slow();
                load(source);
            }
        }
    };

    // ---- The source's view, the position in it, the bit buffer ----
    stream::input* in = nullptr;
    const std::uint8_t* data = nullptr;  // the last view peek() gave
    std::size_t position = 0;            // next byte of it for the bit buffer
    std::size_t length = 0;
    bool ended = false;
    unsigned overread = 0;  // zero bytes padded past the end of input
    word bits = 0;
    unsigned count = 0;

private:
    const char* where_;
};

}  // namespace algorithm
