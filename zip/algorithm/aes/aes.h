// algorithm::aes: the AES block cipher of FIPS-197, encryption only, for
// keys of 128, 192 and 256 bits. ZIP's AES encryption runs it in counter
// mode (zip/format/zip/aes_cipher.h), where decrypting is encrypting the
// counter, so the inverse cipher is never needed.
//
// Why it is fast enough: each round is sixteen lookups in four tables that
// join SubBytes, ShiftRows and MixColumns per byte, on 32-bit columns in
// the machine's little-endian order. The tables are made from the S-box at
// the first key (bss, not image bytes: the stub carries this).
// Where the processor has AES-NI (algorithm::instructions), counter mode
// encrypts eight counters at a time with it instead: the rounds of
// independent blocks overlap in the pipeline.
#pragma once

#include <cstddef>
#include <cstdint>

namespace algorithm {

class aes {
public:
    static constexpr std::size_t block_size = 16;

    // A key of 16, 24 or 32 bytes.
    aes(const std::uint8_t* key, std::size_t length);

    void encrypt(const std::uint8_t* in, std::uint8_t* out) const;
    // The same on the block as four columns, byte 0 of each in the low bits.
    void encrypt(const std::uint32_t* in, std::uint32_t* out) const;

    // Counter mode: for each of `blocks` blocks at `data`, counts `counter`
    // up (a little-endian 64-bit number in its first two columns) and XORs
    // its encryption into the block. With AES-NI where the processor has it.
    void xor_key_stream(std::uint32_t* counter, std::uint8_t* data, std::size_t blocks) const;
    // The same with the tables alone, whatever the processor has.
    void xor_key_stream_by_tables(std::uint32_t* counter, std::uint8_t* data, std::size_t blocks) const;

private:
    static constexpr int most_rounds = 14;
    std::uint32_t keys_[4 * (most_rounds + 1)];
    int rounds_;
};

}  // namespace algorithm
