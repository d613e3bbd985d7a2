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
// ZIP64: a locator right before the end record points to the ZIP64 end
// record, whose 64-bit count, size and offset then describe the directory
// (its offset read both ways, like the others); entries take sizes and
// offsets from their ZIP64 extra fields. Values that come from ZIP64 records
// are checked against the archive (inside the file, before the directory,
// room for the entries counted), and one that contradicts it fails with
// "contradictory ZIP64 record: ..." rather than as some later error. An
// archive without ZIP64 records is read exactly as before: in particular an
// entry needing version 2.1 to 4.5 with no ZIP64 record at all is refused.
//
// Safety: an entry can only ever land under the destination. Every name in
// the directory is checked by the shared rule (foundation/format/
// entry_names.h) before anything is written, and an archive with one unsafe
// name is refused with "unsafe entry name" naming the entry. What is listed
// is what is written: an entry whose local header's name (decoded) is not
// its directory entry's is refused ("bad local header"), and its data must
// decode to exactly the directory's uncompressed size (item_reader.h).
// Entries named "" or "-" take the archive file's stem.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/stream/fork_stream.h"
#include "foundation/yo/item.h"
#include "foundation/format/archive_source.h"
#include "zip/format/zip/headers.h"
#include "zip/format/zip/item_reader.h"

namespace format::zip {

class archive : public format::source_archive {
public:
    using source_archive::source_archive;

    // Reports every entry to the handler without extracting (in
    // archive_list.cpp: the stub never lists).
    void list();
    // Starts at the input's position; leaves it after the end record.
    void extract_all(yo::directory& destination) override;

private:
    struct entry_record {
        std::uint64_t local_offset;
        std::uint64_t compressed_size;
        std::uint64_t uncompressed_size;  // what the data must decode to (an LZMA stream may end only there)
        std::uint32_t crc;
        bool unix_host;  // how the local header's name is to be decoded
        bool zip64;      // the central directory shows ZIP64 records for it
        bool version_unexplained;  // needs more than its method's version (or AES's) but no ZIP64 record shows
        std::string shown_name;    // for the messages that name the entry
        any::string name;          // decoded; the local header's must be the same
    };

    // Where the directory is and what it holds: from the end record, or
    // from the ZIP64 end record when a locator points to one.
    struct directory_extent {
        std::uint64_t entries = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
        std::uint64_t end = 0;  // where the directory must end: the (ZIP64) end record
        bool zip64 = false;
    };

    // Reads the end record and the central directory into records; returns
    // false for an archive without entries. Leaves `after_end` set.
    bool read_directory(std::vector<entry_record>& records, const std::function<void(const central_header&)>& each);
    directory_extent read_extent(std::uint64_t end_position);
    std::optional<std::uint64_t> find_directory(const directory_extent& extent);
    bool read_at(std::uint64_t position, format::header& header);
    void read_local_header(const entry_record& record);
    void extract_entry(yo::directory& destination, const entry_record& record);
    void extract_file(const yo::path& target, std::size_t destination_size);
    yo::path target_path(const yo::directory& destination, const entry_header& header) const;
    // Raises "unsafe entry name ..." for a name that could leave the
    // destination (the shared rule, foundation/format/entry_names.h).
    static void check_name(const entry_header& header);
    // Refuses, naming it, an entry this reader cannot extract whatever its
    // data: a method it does not read, a version needed beyond it, an
    // unsafe name.
    static void check_entry(const central_header& header);

    std::uint64_t base_ = 0;
    std::uint64_t after_end_ = 0;
    std::uint64_t prefix_ = 0;  // unexplained bytes in front, when found
    std::uint64_t directory_ = 0;  // where the central directory starts
    std::string password_;
    std::unique_ptr<inflater> inflater_;  // made at the first deflated entry, kept for the rest
    central_header central_;
    local_header local_;
    end_header end_;
};

}  // namespace format::zip
