// format::zip::encryption_header: the 12 bytes in front of a traditionally
// encrypted entry's data. Decrypting them primes the cipher's keys; the last
// one is compared with a check byte the reader expects (the CRC's high byte,
// or the time's high byte for entries with a data descriptor), which rejects
// about 255 of 256 wrong passwords.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/format/header.h"
#include "zip/format/zip/traditional_cipher.h"

namespace format::zip {

class encryption_header : public format::header {
public:
    explicit encryption_header(traditional_cipher& cipher) : cipher_(&cipher) {}

    void expect(std::uint8_t check) {
        has_expected_ = true;
        expected_ = check;
    }

    bool is_valid() const override { return !has_expected_ || bytes_[11] == expected_; }
    // Decrypts 12 bytes through the cipher; strict raises "bad password"
    // when the check byte differs.
    std::uint64_t read(stream::input& source, bool strict) override;
    std::uint64_t size() const override { return 12; }

private:
    bool has_expected_ = false;
    std::uint8_t expected_ = 0;
    traditional_cipher* cipher_;
    std::array<std::uint8_t, 12> bytes_{};
};

}  // namespace format::zip
