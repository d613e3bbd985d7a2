// format::open_reader: the reader for whatever a file holds, a ZIP or QVX5
// archive, alone or behind a SEA's stub and settings block. Recognition is
// the format library's (foundation/format/sea.h); this is only the table of
// which reader serves which kind.
#pragma once

#include <memory>

#include "foundation/format/archive.h"
#include "foundation/format/sea.h"
#include "foundation/stream/input.h"
#include "foundation/stream/random.h"
#include "foundation/yo/item.h"

namespace format {

struct opened_archive {
    sea_contents sea;
    std::unique_ptr<archive> reader;

    // Reports every entry to the reader's handler without extracting. Each
    // reader lists in a file of its own, outside the readers' common
    // interface: the stubs never list, and a virtual function would bring
    // the listing into every program that extracts.
    void list() { list_entries(*reader); }
    void (*list_entries)(archive&) = nullptr;
};

// Over a file whose data fork is open for reading; leaves the fork at the
// archive's start, where the reader begins.
opened_archive open_reader(yo::file& file);

// Over bytes held by any random-access input (memory, for fuzzing);
// `contents` reads the same bytes for the settings block search, and `name`
// stands in for the archive file's path.
opened_archive open_reader(stream::input& in, stream::random& seeker, settings::byte_source& contents,
                           const yo::path& name);

}  // namespace format
