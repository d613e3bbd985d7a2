/*
 * Finds where a SEA's archive starts and which format it has, reading through byte_source adapters
 * over a fork or a random-access stream. Both adapters turn failures into short reads. fork_source
 * keeps a 64 KiB read-ahead window, so the block search's small reads cost few system calls.
 * inspect_sea loads the settings block, takes the archive start from it and identifies the archive
 * there. inspect_sea_or_archive skips that search when byte 0 already holds an archive header.
 */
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
        // At or past the end, nothing is read rather than positioning beyond the fork.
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
    // A read larger than the window bypasses it and leaves the cached window as it was.
    if (count > read_ahead)
        return read_fork(position, bytes, count);
    // Refills when any of the requested range lies outside the window, starting the new window at
    // position; the window shrinks to what the fork gave.
    if (position < ahead_start_ || position + count > ahead_start_ + ahead_.size()) {
        ahead_.resize(read_ahead);
        ahead_.resize(read_fork(position, ahead_.data(), read_ahead));
        ahead_start_ = position;
    }
    // For a fork of 100 bytes, position 98 and count 10, the window refills at 98 with 2 bytes and
    // 2 are copied; an empty window yields 0.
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

std::size_t stream_source::read_at(std::uint64_t position, void* buffer, std::size_t count) {
    std::size_t done = 0;
    try {
        seeker_->seek(position);
        while (done < count) {
            const std::uint32_t n = in_->read(static_cast<std::uint8_t*>(buffer) + done, std::uint32_t(count - done));
            if (n == 0)
                break;
            done += n;
        }
    } catch (const un::exception&) {
        // A short read, as for a fork.
    }
    return done;
}

// The PE layout: the DOS header's e_lfanew at 0x3C points to "PE\0\0", a
// 20-byte file header (the optional header's size at 16), then the optional
// header, whose data directories (8 bytes each, the fifth being the
// security directory) start at 96 for PE32 and at 112 for PE32+.
namespace {

std::uint32_t little_endian(const std::uint8_t* p, int bytes) {
    std::uint32_t value = 0;
    // Goes from the last byte back, so p[0] ends lowest: the bytes 0x34 0x12 give 0x1234.
    while (bytes-- > 0)
        value = value << 8 | p[bytes];
    return value;
}

}  // namespace

std::optional<std::uint64_t> signature_start(settings::byte_source& file) {
    const std::uint64_t size = file.size();
    std::uint8_t dos[64];
    if (file.read_at(0, dos, sizeof dos) != sizeof dos || dos[0] != 'M' || dos[1] != 'Z')
        return std::nullopt;
    const std::uint64_t pe = little_endian(dos + 0x3C, 4);
    // Holds the 4-byte signature, the 20-byte file header, the optional header up to the PE32+
    // directories and five directory entries, through the security one.
    std::uint8_t head[24 + 112 + 5 * 8];
    const std::size_t got = file.read_at(pe, head, sizeof head);
    if (got < 24 + 2 || std::memcmp(head, "PE\0\0", 4) != 0)
        return std::nullopt;
    // The optional header's size sits at 16 in the file header, which starts after the 4-byte
    // signature.
    const unsigned optional_size = little_endian(head + 4 + 16, 2);
    const unsigned magic = little_endian(head + 24, 2);
    // 0x10B marks PE32 and 0x20B PE32+; any other magic gives 0 and is refused below.
    const unsigned directories = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
    constexpr unsigned security = 4;
    const unsigned entry = directories + security * 8;
    // The directory count sits in the 4 bytes just before the directories; it must exceed 4 for
    // the fifth entry to exist.
    if (directories == 0 || entry + 8 > optional_size || 24 + entry + 8 > got ||
        little_endian(head + 24 + directories - 4, 4) <= security)
        return std::nullopt;
    const std::uint64_t offset = little_endian(head + 24 + entry, 4);
    const std::uint64_t length = little_endian(head + 24 + entry + 4, 4);
    // The entry must be set and lie wholly inside the file.
    if (offset == 0 || length == 0 || offset + length > size)
        return std::nullopt;
    return offset;
}

archive_kind identify_archive(settings::byte_source& file, std::uint64_t start) {
    static constexpr char qvx5_text[] = "Packrite archive";
    constexpr std::size_t length = sizeof qvx5_text - 1;
    char head[length];
    // A file too short to hold the text, or a failed read, is taken as ZIP.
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
    // A block that is found but fails to load leaves archive_start at 0.
    if (sea.block_position) {
        sea.block = settings::load_block(source, *sea.block_position);
        if (sea.block)
            sea.archive_start = sea.block->archive_start();
    }
    sea.kind = identify_archive(source, sea.archive_start);
    return sea;
}

sea_contents inspect_sea_or_archive(settings::byte_source& source) {
    // A QVX5 header or a ZIP's first local header at byte 0: an archive from
    // its first byte, with no stub and no block before it.
    static constexpr std::uint8_t local_header[] = {'P', 'K', 3, 4};
    std::uint8_t head[sizeof local_header];
    sea_contents plain;
    plain.kind = identify_archive(source, 0);
    // The QVX5 test reuses identify_archive at 0; the ZIP test compares the local header's
    // signature.
    if (plain.kind == archive_kind::qvx5 ||
        (source.read_at(0, head, sizeof head) == sizeof head && std::memcmp(head, local_header, sizeof head) == 0))
        return plain;
    return inspect_sea(source);
}

sea_contents open_sea_or_archive(yo::fork& data) {
    fork_source source(data);
    return inspect_sea_or_archive(source);
}

}  // namespace format
