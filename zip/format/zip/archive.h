// format::zip::archive: extracts every entry of a ZIP archive into a
// destination folder.
//
// The archive may sit behind other bytes (a self-extractor's stub and
// settings block): its base is the data fork's position when extraction
// starts, the end record is searched from the end of the whole file, and the
// directory's offsets are accepted relative to the base or as absolute file
// positions. When neither reading finds the directory, it is looked for
// where it must be, right before the end record, and all offsets are
// shifted by the bytes found in front (the handler is told). The central
// directory is read completely before any data.
//
// Safety: an entry can only ever land under the destination. Every name in
// the directory is checked by the shared rule (foundation/format/
// entry_names.h) before anything is written, and an archive with one unsafe
// name is refused with "unsafe entry name" naming the entry. Entries named
// "" or "-" take the archive file's stem.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/stream/fork_stream.h"
#include "foundation/yo/item.h"
#include "foundation/format/archive_source.h"
#include "zip/format/zip/headers.h"

namespace format::zip {

class archive : public format::source_archive {
public:
    using source_archive::source_archive;

    void list() override;
    // Starts at the input's position; leaves it after the end record.
    void extract_all(yo::directory& destination) override;

private:
    struct entry_record {
        std::uint32_t local_offset;
        std::uint32_t compressed_size;
        std::uint32_t crc;
        bool unix_host;  // how the local header's name is to be decoded
    };

    // Reads the end record and the central directory into records; returns
    // false for an archive without entries. Leaves `after_end` set.
    bool read_directory(std::vector<entry_record>& records, const std::function<void(const central_header&)>& each);
    bool read_at(std::uint64_t position, format::header& header);
    void read_local_header(const entry_record& record);
    void extract_entry(yo::directory& destination, const entry_record& record);
    void extract_file(const yo::path& target);
    yo::path target_path(const yo::directory& destination, const entry_header& header) const;
    // Raises "unsafe entry name ..." for a name that could leave the
    // destination (the shared rule, foundation/format/entry_names.h).
    static void check_name(const entry_header& header);

    std::uint64_t base_ = 0;
    std::uint64_t after_end_ = 0;
    std::uint64_t prefix_ = 0;  // unexplained bytes in front, when found
    std::string password_;
    central_header central_;
    local_header local_;
    end_header end_;
};

}  // namespace format::zip
