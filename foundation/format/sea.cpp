#include "foundation/format/sea.h"

#include <algorithm>
#include <cstring>

#include "foundation/un/exception.h"

namespace format {

namespace {
constexpr std::size_t read_ahead = 65536;
}  // namespace

std::size_t fork_source::read_fork(std::uint64_t position, std::uint8_t* buffer, std::size_t count) {
    std::size_t done = 0;
    try {
        if (position >= fork_->size())
            return 0;
        fork_->set_position(position);
        while (done < count) {
            const std::uint32_t n = fork_->read(buffer + done, std::uint32_t(count - done));
            if (n == 0)
                break;
            done += n;
        }
    } catch (const un::exception&) {
        // What arrived before the failure stands; the caller sees a short read.
    }
    return done;
}

std::size_t fork_source::read_at(std::uint64_t position, void* buffer, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    if (count > read_ahead)
        return read_fork(position, bytes, count);
    if (position < ahead_start_ || position + count > ahead_start_ + ahead_.size()) {
        ahead_.resize(read_ahead);
        ahead_.resize(read_fork(position, ahead_.data(), read_ahead));
        ahead_start_ = position;
    }
    const std::size_t n = position - ahead_start_ >= ahead_.size()
                              ? 0
                              : std::min<std::size_t>(count, ahead_.size() - std::size_t(position - ahead_start_));
    if (n > 0)
        std::memcpy(bytes, ahead_.data() + (position - ahead_start_), n);
    return n;
}

std::uint64_t fork_source::size() {
    try {
        return fork_->size();
    } catch (const un::exception&) {
        return 0;
    }
}

archive_kind identify_archive(settings::byte_source& file, std::uint64_t start) {
    static constexpr char qvx5_text[] = "Packrite archive";
    constexpr std::size_t length = sizeof qvx5_text - 1;
    char head[length];
    if (file.read_at(start, head, length) == length && std::memcmp(head, qvx5_text, length) == 0)
        return archive_kind::qvx5;
    return archive_kind::zip;
}

sea_contents open_sea(yo::fork& data) {
    fork_source source(data);
    return inspect_sea(source);
}

sea_contents inspect_sea(settings::byte_source& source) {
    sea_contents sea;
    sea.block_position = settings::find_block(source);
    if (sea.block_position) {
        sea.block = settings::load_block(source, *sea.block_position);
        if (sea.block)
            sea.archive_start = sea.block->archive_start();
    }
    sea.kind = identify_archive(source, sea.archive_start);
    return sea;
}

}  // namespace format
