// format::qvx5::archive: extracts every entry of a QVX5 archive into a
// destination folder, or lists them.
//
// Entries are found only through offsets, counted from the archive's first
// byte (docs/qvx5.md): the archive header names the first entry, every
// entry the next one at its level, every folder its first child, and the
// chain of a folder's children ends with an end-of-folder marker, which
// leads back to the folder's own next entry. Nothing is read ahead; each
// entry is read where its offset points, then its data.
//
// The archive may sit behind other bytes (a self-extractor's stub and
// settings block): its start is the input's position when a walk begins,
// and afterwards the input stands at start + the archive size its header
// gives.
//
// Safety: an entry can only ever land under the destination. A folder's
// name loses its "\" and "/" to "_", a file's name its "\" (a "/" in a file
// name makes folders); every entry's path inside the archive is checked by
// the shared rule (foundation/format/entry_names.h) before anything is made
// for it, and "unsafe entry name" names the entry. An offset that leads
// back to an entry already read (a chain that loops) ends the walk with
// "entry offsets revisit an entry".
//
// Passwords: an archive whose header holds password check data asks its
// handler once for the password (unless it has one) and checks it before
// any entry is read; every encrypted fork is then decrypted with it.
//
// Times and attributes: a file gets its modification date as last-write
// time, then the Windows header's attributes (0 means normal), then the
// read-only bit when it is locked. A folder gets the same when the walk
// leaves it, after its children were written into it: writing them would
// change its time.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/format/archive_source.h"
#include "foundation/yo/item.h"
#include "foundation/stream/output.h"
#include "qvx5/format/qvx5/headers.h"
#include "qvx5/format/qvx5/item_reader.h"

namespace format::qvx5 {

class archive : public format::source_archive {
public:
    using source_archive::source_archive;

    // Reports every entry to the handler without extracting (in
    // archive_list.cpp: the stub never lists).
    void list();
    // Starts at the input's position; leaves it at the archive's end.
    void extract_all(yo::directory& destination) override;

    // The archive header of the last walk.
    const archive_header& header() const { return header_; }

private:
    // One per folder level on the way from the top to the current entry;
    // the object that held an entry receives the next one of its chain.
    struct entry {
        item_header header;
        std::uint64_t offset = 0;  // where it was read; 0: the chain has ended
        std::uint64_t data = 0;    // input position after its headers: a file's forks
        bool named = false;        // its name is the relative path's last component
        yo::path target;           // a folder's, once it was made
    };

    // What a walk does at each item: listing or extracting. The walk itself
    // (the chains, the levels, the offsets' checks) is written once.
    class visitor {
    public:
        explicit visitor(archive& owner) : owner_(owner) {}
        virtual ~visitor() = default;
        // After the archive header, before the first entry.
        virtual void begin() {}
        // The current entry's path inside the archive, checked (the walk
        // hands it to folder() and file()).
        virtual yo::path inside() { return owner_.inside(); }
        virtual void folder(entry& folder, const yo::path& inside) = 0;
        virtual void file(entry& file, const yo::path& inside) = 0;
        // A folder the walk has left (its end marker, or a chain that ended).
        virtual void leave(entry&) {}
        // The text of an item that is neither a file nor a folder.
        virtual const char* not_file_or_folder() const = 0;

    protected:
        archive& owner_;
    };
    class lister;
    class extractor;
    void walk(visitor& visit);
    void read_entry(std::uint32_t offset, std::size_t level);
    // The current entry's path inside the archive, file names split at "/",
    // checked by the name rule.
    yo::path inside() const;
    void make_folder(entry& folder, const yo::path& inside, yo::directory& destination);
    void finish_folder(const entry& folder);
    void extract_file(const entry& file, const yo::path& inside, yo::directory& destination);
    void restore_attributes(const yo::item& item, const item_header& header);
    // Decodes a file's data fork into `out` (checked), from its start.
    void decode_fork(const entry& file, item_reader& reader, stream::output& out);

    std::uint64_t base_ = 0;
    std::string password_;  // asked for once, when the archive has check data
    archive_header header_;
    decoders decoders_;
    yo::path relative_;  // one component per entry, as named (after rewriting)
    std::vector<entry> levels_;
    std::unordered_set<std::uint32_t> visited_;
};

}  // namespace format::qvx5
