/*
 * Derives QVX5 keys from a password with MD5 and gives a fork's window an RC4 decryptor when the
 * fork is encrypted. make_archive_key feeds both the password check and each fork's cipher.
 * decrypting_input then sends every read through its decrypt_input, or straight to the window for
 * a plain fork.
 */
#include "qvx5/format/qvx5/decryption.h"

#include <algorithm>

#include "foundation/un/exception.h"
#include "qvx5/algorithm/md5/md5.h"

namespace format::qvx5 {

namespace {

archive_key first_five(const algorithm::md5::digest& digest) {
    archive_key key;
    std::copy_n(digest.begin(), key.size(), key.begin());
    return key;
}

}  // namespace

archive_key make_archive_key(const std::string& password) {
    return first_five(algorithm::md5::of(password.data(), password.size()));
}

archive_key password_check_data(const std::string& password) {
    const archive_key key = make_archive_key(password);
    return first_five(algorithm::md5::of(key.data(), key.size()));
}

void check_password(const std::string& password, const std::vector<std::uint8_t>& check_data) {
    archive_key stored{};
    // Fewer than 5 check bytes leave zeros at the end of stored, and more are cut: 3 check bytes
    // are compared as those 3 followed by two zeros.
    std::copy_n(check_data.begin(), std::min(check_data.size(), stored.size()), stored.begin());
    if (password_check_data(password) != stored)
        throw format::password_exception("password mismatch", "format::qvx5::archive");
}

algorithm::rc4 fork_cipher(const std::string& password, const std::vector<std::uint8_t>& key_data) {
    const archive_key key = make_archive_key(password);
    // The RC4 key is the 5 archive key bytes followed by the fork's key data; with 4 key data
    // bytes it is 9 bytes long.
    std::vector<std::uint8_t> full(key.begin(), key.end());
    full.insert(full.end(), key_data.begin(), key_data.end());
    return algorithm::rc4(full.data(), full.size());
}

decrypting_input::decrypting_input(stream::input& window, const fork_info& fork, const std::string& password)
    : input_filter(window) {
    if (fork.encryption != encryption_none) {
        // cipher_ is filled first because plain_ is built on *cipher_.
        cipher_.emplace(fork_cipher(password, fork.key_data));
        plain_.emplace(window, *cipher_);
    }
}

std::optional<stream::block> decrypting_input::raw_peek(std::uint32_t wanted) {
    if (plain_)
        return std::nullopt;
    return source().peek(wanted);
}

void decrypting_input::raw_consume(std::uint32_t count) {
    if (plain_)
        data().skip(count);
    else
        source().consume(count);
}

}  // namespace format::qvx5
