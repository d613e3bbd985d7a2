// algorithm::quorvel::stream_writer: writes a method-15 stream piece by
// piece with the arithmetic encoder and the very models the decoder keeps.
// compress() drives it a block at a time; the tests also drive it piece by
// piece to write streams no encoder would (other sizes, bad magic, chosen
// run codes, wrong check values).
//
// The arithmetic encoder keeps the low end of its interval with up to eight
// bits above the 26-bit window, writes them as a byte once all eight are
// there, and holds back the last byte and the 0xFF bytes after it until it
// knows whether a carry reaches them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/stream/output.h"
#include "qvx5/algorithm/quorvel/model.h"

namespace algorithm::quorvel {

// A block made ready for the arithmetic encoder: sorted, move-to-front
// coded and modelled. These steps need nothing from the stream before the
// block (its models start afresh in every block), so the encoder runs them
// on worker threads; only the arithmetic coding, whose interval runs on
// from block to block, stays in order, and it finds every symbol's interval
// here instead of in the models.
struct prepared_block {
    bool randomised = false;
    std::uint32_t primary = 0;
    // Each symbol's interval as the models gave it, from the block's first
    // selector to its end selector: the sum of the frequencies below it
    // (bits 0-9: below the total, which never passes 1024 when a symbol is
    // coded), its frequency (bits 10-20) and the model's total (bits 21-31).
    std::vector<std::uint32_t> symbols;
    std::vector<std::uint8_t> last;  // the sorted block's last column

    // When randomised, the bytes are flipped in place first.
    void prepare(std::uint8_t* bytes, std::uint32_t length, bool randomise);
};

class stream_writer {
public:
    explicit stream_writer(stream::output& target);
    stream_writer(const stream_writer&) = delete;
    stream_writer& operator=(const stream_writer&) = delete;

    // The stream header: the two magic numbers and the 4-bit size field
    // (the block size exponent less 9), written as given.
    void header(std::uint32_t first, std::uint32_t second, std::uint32_t size_field);
    void header(unsigned exponent) { header(magic_first, magic_second, exponent - smallest_block_exponent); }

    // One block of `length` bytes (what the decoder's run-length output
    // reads), sorted, move-to-front coded and written with a primary index
    // of `exponent` bits. When randomised, the bytes are flipped in place
    // first.
    void block(std::uint8_t* bytes, std::uint32_t length, unsigned exponent, bool randomised);
    // A block prepared elsewhere, with a primary index of `exponent` bits.
    void block(const prepared_block& prepared, unsigned exponent);

    // A block's pieces: its start (models reset), selectors (value
    // selectors with their offset), and its end (selector 10).
    void begin_block(bool randomised, std::uint32_t primary, unsigned exponent);
    void selector(unsigned s);
    void value(unsigned s, unsigned offset);
    void end_block() { selector(selector_end); }

    // The end flag, the CRC-32 of the output, and the coder's last bits.
    void end(std::uint32_t crc);

private:
    void encode(frequency_model& m, unsigned k);
    void encode(std::uint32_t packed);  // an interval as prepared_block::symbols keeps it
    void number(std::uint32_t value, unsigned bits);
    void shift_byte();
    void put(std::uint8_t byte);

    stream::output& target_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint32_t used_ = 0;

    std::uint64_t low_ = 0;
    std::uint32_t range_ = initial_range;
    unsigned staged_ = 0;  // bits above the window not yet written
    std::uint8_t cache_ = 0;
    bool has_cache_ = false;
    std::uint64_t pending_ = 0;  // 0xFF bytes after the cached one

    frequency_model bit_model_ = make_bit_model();
    block_models models_;
    prepared_block prepared_;  // for blocks given as bytes
};

}  // namespace algorithm::quorvel
