// QVX5 encryption (docs/qvx5.md, "Encryption"): the archive key is the
// first 5 bytes of MD5 of the password; the archive header's password check
// data are the first 5 bytes of MD5 of that key; a fork with encryption
// method 5 is RC4 with the archive key followed by the fork's own key data,
// over its compressed bytes only, from their first byte.
//
// The format fixes a 40-bit archive key and an unsalted check value: it
// keeps casual readers out, nothing more.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/stream/decrypt_input.h"
#include "qvx5/algorithm/rc4/rc4.h"
#include "qvx5/format/qvx5/headers.h"

namespace format::qvx5 {

constexpr std::size_t archive_key_size = 5;
using archive_key = std::array<std::uint8_t, archive_key_size>;

// The password's bytes as they are (narrow text).
archive_key make_archive_key(const std::string& password);
// What the archive header stores for the password.
archive_key password_check_data(const std::string& password);
// Compares the password with the archive header's check data, cut or
// padded with zeros to 5 bytes; a mismatch raises format::password_exception
// "password mismatch" (where "format::qvx5::archive").
void check_password(const std::string& password, const std::vector<std::uint8_t>& check_data);
// The cipher of one fork, at the start of its key stream.
algorithm::rc4 fork_cipher(const std::string& password, const std::vector<std::uint8_t>& key_data);

// The input a fork's compressed bytes are read through: its window as it
// is when the fork is not encrypted, decrypted in reading order when it is.
// Bytes given back stay here, decrypted, in front of the rest.
class decrypting_input : public stream::input_filter {
public:
    decrypting_input(stream::input& window, const fork_info& fork, const std::string& password);

    void unread(const void* buffer, std::uint32_t count) override { input::unread(buffer, count); }
    void unget(std::uint8_t byte) override { input::unget(byte); }

protected:
    std::uint32_t raw_read(void* buffer, std::uint32_t count) override { return data().read(buffer, count); }
    int raw_get() override { return data().get(); }
    std::uint64_t raw_skip(std::uint64_t count) override { return data().skip(count); }
    std::uint64_t raw_copy_to(stream::output& target, std::uint64_t count) override {
        return data().copy_to(target, count);
    }
    std::uint64_t raw_position() override { return data().position(); }
    // Plain bytes may be seen where they lie; encrypted ones only through
    // the cipher (peek then comes through raw_read).
    std::optional<stream::block> raw_peek(std::uint32_t wanted) override;
    void raw_consume(std::uint32_t count) override;

private:
    stream::input& data() { return plain_ ? static_cast<stream::input&>(*plain_) : source(); }

    std::optional<algorithm::rc4> cipher_;
    std::optional<stream::decrypt_input> plain_;
};

}  // namespace format::qvx5
