// algorithm::md5: the MD5 message digest of RFC 1321. QVX5 derives its
// archive key and the password check from it (docs/qvx5.md, "Encryption");
// it is no protection of its own and is used for nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace algorithm {

class md5 {
public:
    using digest = std::array<std::uint8_t, 16>;

    md5();
    void update(const void* data, std::size_t count);
    // The digest of everything given; the object is spent afterwards.
    digest finish();

    static digest of(const void* data, std::size_t count);

private:
    void compress(const std::uint8_t* block);

    std::uint32_t state_[4];
    std::uint64_t length_ = 0;  // bytes given so far
    std::uint8_t pending_[64];  // the unfinished block, length_ % 64 bytes of it
};

}  // namespace algorithm
