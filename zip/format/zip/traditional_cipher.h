// format::zip::traditional_cipher: the traditional ZIP stream cipher of the
// application note. Three 32-bit keys start from fixed values, absorb the
// password, and then absorb every plain byte; each key stream byte comes from
// the third key. Key updates use the CRC-32 register step shared with
// stream::crc32, so the table exists once. It is a stream::decryptor, so
// stream::decrypt_input reads entries through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/stream/decrypt_input.h"

namespace format::zip {

class traditional_cipher : public stream::decryptor {
public:
    void set_password(std::string password) { password_ = std::move(password); }
    const std::string& password() const { return password_; }

    // Sets the keys from the password (its bytes as they are).
    virtual void init_keys();
    virtual void encrypt(std::uint8_t* buffer, std::size_t count);
    void decrypt(std::uint8_t* buffer, std::size_t count) override;

private:
    std::uint8_t key_stream_byte() const;
    void update_keys(std::uint8_t plain);

    std::string password_;
    std::uint32_t keys_[3] = {};
};

}  // namespace format::zip
