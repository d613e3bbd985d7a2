// Listing: the central directory reported entry by entry. A file of its
// own, so that a stub, which never lists, does not carry it.
#include "zip/format/zip/archive.h"

#include "foundation/un/exception.h"

namespace format::zip {

namespace {

// Maps a method number to the name the listing shows. 0 to 8 index the table, and 9, 12 and the
// LZMA number have their own names. Anything else is "unknown", so 8 gives "deflated" and 10 gives
// "unknown".
const char* method_name(std::uint16_t method) {
    static constexpr const char* names[] = {"stored", "shrunk", "reduced-1", "reduced-2", "reduced-3",
                                            "reduced-4", "imploded", "tokenized", "deflated"};
    if (method == 9)
        return "deflate64";
    if (method == 12)
        return "bzip2";
    if (method == method_lzma)
        return "lzma";
    return method < std::size(names) ? names[method] : "unknown";
}

}  // namespace

// Reports each central-directory entry as a folder or file, then its sizes, method name, time and
// any refusal.
void archive::list() {
    source_.use([this] {
        std::vector<entry_record> records;
        read_directory(records, [this](const central_header& header) {
            // Stays empty for an entry that can be extracted. Otherwise it holds the reason shown
            // beside it, from the failed check or from the method refusal.
            std::string refusal;
            try {
                check_entry(header);
                if (!item_reader::reads(header.method))
                    refusal = header.shown_name() + ": " + method_refusal(header.method);
            } catch (const format::exception& e) {
                // A failing check does not end the listing: its message becomes the entry's
                // refusal.
                refusal = e.what();
            }
            const yo::path path = target_path(yo::directory(yo::empty_path), header);
            if (header.folder) {
                yo::directory folder(path);
                notify().folder(folder);
            } else {
                yo::file file(path);
                notify().file(file);
            }
            notify().entry({header.uncompressed_size, header.compressed_size, method_name(header.method),
                            header.modified, refusal});
        });
        // Leaves the input at after_end_, whatever the directory read last touched.
        source_.seeker().seek(after_end_);
    });
}

}  // namespace format::zip
