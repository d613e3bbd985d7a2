// Opening a SEA: the one place that finds the settings block in a file,
// loads it and says where the archive starts and which format it has. Used
// by the stubs at start-up and by seatool; a plain archive (no block) is an
// archive that starts at 0.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/stream/input.h"
#include "foundation/stream/random.h"
#include "foundation/yo/fork.h"
#include "settings/block.h"

namespace format {

// The settings library's view of an open fork. A read that fails reads as
// the end of the file: the block search then simply ends. The search reads
// 1024 bytes at a time; the fork is read ahead in larger blocks, so that a
// long search (a plain archive has no block to find) costs one system read
// per block rather than three calls per kilobyte.
class fork_source : public settings::byte_source {
public:
    explicit fork_source(yo::fork& fork) : fork_(&fork) {}
    std::size_t read_at(std::uint64_t position, void* buffer, std::size_t count) override;
    std::uint64_t size() override;

private:
    std::size_t read_fork(std::uint64_t position, std::uint8_t* buffer, std::size_t count);

    yo::fork* fork_;
    std::vector<std::uint8_t> ahead_;  // the bytes at ahead_start_
    std::uint64_t ahead_start_ = 0;
};

// The same view over any random-access input (a reader's own source).
class stream_source : public settings::byte_source {
public:
    stream_source(stream::input& in, stream::random& seeker) : in_(&in), seeker_(&seeker) {}
    std::size_t read_at(std::uint64_t position, void* buffer, std::size_t count) override;
    std::uint64_t size() override { return in_->size(); }

private:
    stream::input* in_;
    stream::random* seeker_;
};

// Where a code signature appended to a signed SEA begins: the file offset
// of the PE image's security directory, when `file` is a PE image whose
// directory is set and lies inside the file; empty for anything else (an
// unsigned stub, a plain archive). The signature follows the archive, so
// a reader that searches from the end searches from here.
std::optional<std::uint64_t> signature_start(settings::byte_source& file);

enum class archive_kind { zip, qvx5 };

struct sea_contents {
    std::optional<std::uint64_t> block_position;     // where the magic was found
    std::optional<settings::settings_block> block;   // loaded and verified
    std::uint64_t archive_start = 0;                 // after the block, or 0
    archive_kind kind = archive_kind::zip;
};

// Reads the file: the block (when there is one and it verifies), the
// archive's start and its kind. A block that is found but does not verify
// leaves `block` empty and the archive start at 0.
sea_contents inspect_sea(settings::byte_source& file);
// The same over an open fork (the stubs and seatool).
sea_contents open_sea(yo::fork& data);
// The same for a file that may as well be a plain archive (seatool, the
// builder's check before Create): one that is an archive from its first
// byte (a ZIP's local header, a QVX5 header) is searched for no block. It
// has none before it, the search reads the whole of a file that has none (a
// minute for 4 GiB), and a block inside its data belongs to a SEA it stores.
sea_contents inspect_sea_or_archive(settings::byte_source& file);
sea_contents open_sea_or_archive(yo::fork& data);

// The kind of the archive at `start`: QVX5 begins with its identification
// text "Packrite archive"; anything else is taken as ZIP, whose reader finds
// its records from the end of the file.
archive_kind identify_archive(settings::byte_source& file, std::uint64_t start);

}  // namespace format
