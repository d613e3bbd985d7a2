// format::qvx5::writer: makes a QVX5 archive (docs/qvx5.md). Entries go
// out in the order they are added, each folder's children between its
// begin_folder and end_folder, which writes the folder's end-of-folder
// marker. Fork data are stored (method 0) or compressed with method 13 or
// 15, with the CRC-16 of their bytes; with a password every fork is
// encrypted (docs/qvx5.md, "Encryption") under key data of its own.
//
// An item header holds what is only known later: its fork's sizes and
// check value, and the offset of the next entry at its level. So each is
// written when its entry starts and written again, in place, once those are
// known (its size never changes); the target must allow seeking back. The
// archive header is written first and again by finish().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/any/string.h"
#include "foundation/stream/input.h"
#include "foundation/stream/output.h"
#include "foundation/stream/random.h"
#include "qvx5/algorithm/isp/encoder.h"
#include "qvx5/algorithm/quorvel/encoder.h"
#include "qvx5/format/qvx5/headers.h"

namespace format::qvx5 {

// Seconds since 1970 (Unix time) as a QVX5 date, held to the dates the
// format can hold (1904 to 2040).
std::uint32_t date_from_unix(std::int64_t seconds);

// How a writer writes forks.
struct write_options {
    std::uint8_t method = method_stored;  // method_stored, method_isp or method_quorvel
    // Encrypts every fork; the archive header gets its check data.
    std::optional<std::string> password;
    // Method 15's blocks: 2^block_exponent bytes (9 to 24).
    unsigned block_exponent = algorithm::quorvel::default_block_exponent;
    // Method 13's level (1 to 9).
    unsigned level = algorithm::isp::best_level;
};

class writer {
public:
    // What the caller says about one entry: the item header's name, flags,
    // dates, comments and system code with its system header. The writer
    // fills in the rest: the information record's sizes, offsets and check
    // values, the comment flag.
    struct item {
        item_header header;
        check_mode item_check = check_mode::computed;
        check_mode system_check = check_mode::computed;
        bool data_check = true;  // false: the fork's check value is 0 (not checked)
    };

    // An item named `name`: UTF-8, or OEM text (raises any::exception when
    // the OEM page lacks a character of it).
    static item named(const any::string& name, bool oem_name = false);

    using options = write_options;

    // The archive starts at the target's position. `header` gives the
    // optional parts (flags and their contents); its sizes, offsets, count
    // and check value are the writer's, and so is its password check data
    // when `how` has a password. A method other than 0, 13 and 15 raises
    // format::exception "unsupported compression method".
    writer(stream::output& target, stream::random& seeker, archive_header header = {}, options how = {});

    // The method of the files added from now on.
    void set_method(std::uint8_t method);

    void begin_folder(item folder);
    void end_folder();
    // The data fork's bytes come from `data`; a Mac file (system code 1)
    // may carry a resource fork, stored before them.
    void add_file(item file, stream::input& data, stream::input* resource = nullptr);
    // Closes any folder still open, writes the final archive header and
    // leaves the target after the archive; returns the archive's size.
    std::uint64_t finish();

private:
    // The last entry of a level, whose next entry is not known yet.
    struct pending {
        std::uint64_t offset;
        item entry;
    };

    // The position of a new entry, after linking the level's last one to it.
    std::uint64_t start_entry();
    void write_at(std::uint64_t offset, const item& entry);
    std::uint64_t entry_size(const item& entry) const;
    // A fork's method, encryption and key data: set before its header is
    // first written, as the key data take room in it.
    void describe(fork_info& fork) const;
    // Writes a fork at the end with the writer's method (and cipher); its
    // sizes and check value go into `fork`.
    void store(stream::input& source, fork_info& fork, bool checked);
    void advance(std::uint64_t count);

    stream::output* target_;
    stream::random* seeker_;
    std::uint64_t start_;
    std::uint64_t end_;  // relative to start_: where the next entry goes
    archive_header header_;
    options how_;
    std::vector<std::optional<pending>> levels_;  // the top level first
    std::uint32_t entries_ = 0;
};

}  // namespace format::qvx5
